/*
 * Implements file queries, reads, writes and folder changes on top of Win32 file and find calls.
 * Each opened handle goes straight into an owner, OwnedHandle or OwnedFind, so it is closed on
 * every return path. A failed open is turned into null by validOrNull before the owner sees it.
 * Queries report failure as an empty, default or false result; only createFolder passes the system
 * error code out.
 */
#include "platform/files.h"

#include "platform/win32/owned_handles.h"
#include "platform/win32/wide.h"

#include <algorithm>

namespace vesk::platform {

namespace {

// The first match of a search, and the handle that finds the next ones.
OwnedFind findFirst(const WideString& pattern, WIN32_FIND_DATAW& data) {
    return OwnedFind(validOrNull(FindFirstFileW(wide(pattern), &data)));
}

} // namespace

bool fileExists(const WideString& path) {
    WIN32_FIND_DATAW data;
    // This is a search, not an attribute query, so a path with wildcards counts as existing when
    // any entry matches it.
    return findFirst(path, data) != nullptr;
}

FileStamp fileStamp(const WideString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data))
        return {};
    // Joins two 32-bit halves into one value: high 1 and low 5 give 4294967301.
    const auto wide64 = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return {wide64(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
            wide64(data.nFileSizeHigh, data.nFileSizeLow), true,
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

std::optional<std::string> readFileStart(const WideString& path, std::size_t limit) {
    const OwnedHandle file(validOrNull(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file)
        return std::nullopt;
    // Grown as the file is read: a high limit costs nothing for a small file.
    std::string content;
    char chunk[16 * 1024];
    while (content.size() < limit) {
        DWORD read = 0;
        // Each read asks for the smaller of the chunk and what is left of the limit, so content
        // never grows past limit. A limit of 0 reads nothing and returns an empty string.
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof(chunk), limit - content.size()));
        if (!ReadFile(file.get(), chunk, wanted, &read, nullptr))
            return std::nullopt;
        if (read == 0)
            break;
        content.append(chunk, read);
    }
    return content;
}

void createDirectory(const WideString& path) { CreateDirectoryW(wide(path), nullptr); }

FolderCreation createFolder(const WideString& path, std::uint32_t& error) {
    if (CreateDirectoryW(wide(path), nullptr))
        return FolderCreation::created;
    error = GetLastError();
    // An existing folder is told apart from other failures. error holds the code in both failure
    // cases and is left untouched on success.
    return error == ERROR_ALREADY_EXISTS ? FolderCreation::alreadyExists : FolderCreation::failed;
}

void removeFolder(const WideString& path) { RemoveDirectoryW(wide(path)); }

StringList findFiles(const WideString& pattern) {
    StringList names;
    WIN32_FIND_DATAW data;
    const OwnedFind search = findFirst(pattern, data);
    if (!search)
        return names;
    do
        names.push_back(fromWide(data.cFileName));
    while (FindNextFileW(search.get(), &data));
    return names;
}

} // namespace vesk::platform

namespace vesk::platform {

WideString absolutePath(const WideString& path) {
    const DWORD size = GetFullPathNameW(wide(path), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring buffer(size, L'\0');
    const DWORD length = GetFullPathNameW(wide(path), size, buffer.data(), nullptr);
    // Falls back to the input path when either call fails or the result no longer fits the
    // measured size.
    return length == 0 || length >= size ? path : fromWide(buffer.data(), length);
}

bool writeNewFile(const WideString& path, std::string_view bytes) {
    // As the Java runtime opens a FileOutputStream: others may read and write it meanwhile.
    const OwnedHandle file(validOrNull(CreateFileW(wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file)
        return false;
    DWORD written = 0;
    // A short write counts as failure, but by then CREATE_ALWAYS has already emptied any existing
    // file.
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

AppendingFile AppendingFile::open(const WideString& path) {
    AppendingFile file;
    file.handle_.reset(validOrNull(CreateFileW(wide(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return file;
}

void AppendingFile::write(const std::string& bytes) const {
    DWORD written = 0;
    // If the file failed to open, write does nothing; write errors and short writes are ignored.
    if (handle_)
        WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace vesk::platform
