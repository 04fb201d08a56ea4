#include "platform/files.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

namespace {

// A find handle, closed when the search ends.
class FindSearch {
public:
    FindSearch(const WideString& pattern, WIN32_FIND_DATAW& data) : handle_(FindFirstFileW(wide(pattern), &data)) {}
    ~FindSearch() {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    FindSearch(const FindSearch&) = delete;
    FindSearch& operator=(const FindSearch&) = delete;
    bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool next(WIN32_FIND_DATAW& data) { return FindNextFileW(handle_, &data) != FALSE; }

private:
    HANDLE handle_;
};

} // namespace

bool fileExists(const WideString& path) {
    WIN32_FIND_DATAW data;
    return FindSearch(path, data).found();
}

void createDirectory(const WideString& path) { CreateDirectoryW(wide(path), nullptr); }

FolderCreation createFolder(const WideString& path, std::uint32_t& error) {
    if (CreateDirectoryW(wide(path), nullptr))
        return FolderCreation::created;
    error = GetLastError();
    return error == ERROR_ALREADY_EXISTS ? FolderCreation::alreadyExists : FolderCreation::failed;
}

void removeFolder(const WideString& path) { RemoveDirectoryW(wide(path)); }

StringList findFiles(const WideString& pattern) {
    StringList names;
    WIN32_FIND_DATAW data;
    FindSearch search(pattern, data);
    if (!search.found())
        return names;
    do
        names.push_back(fromWide(data.cFileName));
    while (search.next(data));
    return names;
}

} // namespace vesk::platform
