#include "tool/tool_files.h"

#include "core/text.h"
#include "platform/handle.h"

#include <cstdio>
#include <memory>

// Plain C streams rather than iostreams and std::filesystem: with the static C++ runtime of the
// Windows build those two alone would make the tool about a megabyte larger.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vesk::tool {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
std::wstring nativePath(const std::string& utf8) {
    const WideString wide = fromUtf8(utf8);
    return std::wstring(wide.begin(), wide.end());
}

OwnedFile openFile(const std::string& path, const wchar_t* mode) {
    return OwnedFile(_wfopen(nativePath(path).c_str(), mode));
}

void removeFile(const std::string& path) { DeleteFileW(nativePath(path).c_str()); }

bool renameOver(const std::string& from, const std::string& to) {
    return MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// The volume and the file's index on it: equal for two names of one file.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& identity) {
    const HANDLE opened =
        CreateFileW(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const platform::OwnedHandle file(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
    return file && GetFileInformationByHandle(file.get(), &identity) != FALSE;
}
#else
OwnedFile openFile(const std::string& path, const char* mode) { return OwnedFile(std::fopen(path.c_str(), mode)); }

void removeFile(const std::string& path) { std::remove(path.c_str()); }

bool renameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
#endif

#ifdef _WIN32
constexpr const wchar_t* kRead = L"rb";
constexpr const wchar_t* kWrite = L"wb";
#else
constexpr const char* kRead = "rb";
constexpr const char* kWrite = "wb";
#endif

} // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    const OwnedFile file = openFile(path, kRead);
    bytes.clear();
    if (file) {
        std::uint8_t buffer[64 * 1024];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            bytes.insert(bytes.end(), buffer, buffer + count);
        if (!std::ferror(file.get()))
            return true;
    }
    error = "cannot read " + path;
    return false;
}

bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    const std::string temporary = path + ".vesk-pack-partial";
    bool written = false;
    if (OwnedFile file = openFile(temporary, kWrite)) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
        written = std::fclose(file.release()) == 0 && written;
    }
    if (!written) {
        removeFile(temporary);
        error = "cannot write " + path;
        return false;
    }
    if (!renameOver(temporary, path)) {
        removeFile(temporary);
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return fileIdentity(a, first) && fileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
#else
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#endif
}

} // namespace vesk::tool
