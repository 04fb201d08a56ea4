#include "tool/tool_files.h"

#include "core/text.h"
#include "platform/random.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// Plain C streams rather than iostreams and std::filesystem: with the static C++ runtime of the
// Windows build those two alone would make the tool about a megabyte larger.
#ifdef _WIN32
#include "platform/win32/owned_handles.h"
#else
#include "platform/posix/owned_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace vesk::tool {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

enum class Creation { created, nameTaken, failed };

#ifdef _WIN32
std::wstring nativePath(const std::string& utf8) {
    const WideString wide = fromUtf8(utf8);
    return std::wstring(wide.begin(), wide.end());
}

OwnedFile openFile(const std::string& path, const wchar_t* mode) {
    return OwnedFile(_wfopen(nativePath(path).c_str(), mode));
}

using NewFile = platform::OwnedHandle;

// CREATE_NEW never opens what already has the name, a link included.
Creation createNew(const std::string& path, NewFile& file) {
    file.reset(platform::validOrNull(
        CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (file)
        return Creation::created;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Creation::nameTaken : Creation::failed;
}

bool writeAndClose(NewFile file, const std::vector<std::uint8_t>& bytes) {
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        written = WriteFile(file.get(), bytes.data() + done, chunk, &wrote, nullptr) != FALSE && wrote == chunk;
        done += wrote;
    }
    return CloseHandle(file.release()) != FALSE && written;
}

void removeFile(const std::string& path) { DeleteFileW(nativePath(path).c_str()); }

bool renameOver(const std::string& from, const std::string& to) {
    return MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// The volume and the file's index on it: equal for two names of one file.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& identity) {
    const platform::OwnedHandle file(platform::validOrNull(
        CreateFileW(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    return file && GetFileInformationByHandle(file.get(), &identity) != FALSE;
}
#else
OwnedFile openFile(const std::string& path, const char* mode) { return OwnedFile(std::fopen(path.c_str(), mode)); }

using NewFile = platform::OwnedDescriptor;

// O_EXCL never opens what already has the name, nor follows a link there. The mode is the one a
// plain fopen() gives under the umask: the output is a program the vendor ships, not a secret.
Creation createNew(const std::string& path, NewFile& file) {
    file.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file)
        return Creation::created;
    return errno == EEXIST ? Creation::nameTaken : Creation::failed;
}

bool writeAndClose(NewFile file, const std::vector<std::uint8_t>& bytes) {
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
    return ::close(file.release()) == 0 && written;
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

bool renameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
#endif

#ifdef _WIN32
constexpr const wchar_t* kRead = L"rb";
#else
constexpr const char* kRead = "rb";
#endif

constexpr const char* kPartialSuffix = ".vesk-pack-partial";
constexpr int kPartialNameAttempts = 8;

// "<output>.vesk-pack-partial", or, when something already has that name, one with random letters
// in it that nobody can have planted in advance. Empty when the system gives no random bytes.
std::string partialName(const std::string& path, int attempt) {
    if (attempt == 0)
        return path + kPartialSuffix;
    std::uint8_t random[6];
    if (!platform::fillRandom(random, sizeof random))
        return {};
    std::string name = path + ".";
    for (std::uint8_t byte : random) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        name += pair;
    }
    return name + kPartialSuffix;
}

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
    // Only a file this call created is ever written, renamed or removed.
    std::string temporary;
    NewFile file;
    Creation creation = Creation::nameTaken;
    for (int attempt = 0; attempt < kPartialNameAttempts && creation == Creation::nameTaken; ++attempt) {
        temporary = partialName(path, attempt);
        creation = temporary.empty() ? Creation::failed : createNew(temporary, file);
    }
    if (creation != Creation::created) {
        error = "cannot write " + path + " (no new temporary file could be made beside it)";
        return false;
    }
    if (!writeAndClose(std::move(file), bytes)) {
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
