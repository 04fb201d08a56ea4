#include "platform/files.h"

#include "platform/posix/host_path.h"
#include "platform/posix/kernel_object.h"
#include "platform/posix/owned_handles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {

bool fileExists(const WideString& path) {
    struct stat status {};
    const std::string file = hostPath(path);
    return !file.empty() && stat(file.c_str(), &status) == 0;
}

FileStamp fileStamp(const WideString& path) {
    struct stat status {};
    const std::string file = hostPath(path);
    if (file.empty() || stat(file.c_str(), &status) != 0)
        return {};
    return {static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
            static_cast<std::uint64_t>(status.st_size), true, S_ISDIR(status.st_mode)};
}

std::optional<std::string> readFileStart(const WideString& path, std::size_t limit) {
    std::ifstream file(hostPath(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    // Grown as the file is read: a high limit costs nothing for a small file.
    std::string content;
    char chunk[16 * 1024];
    while (content.size() < limit) {
        file.read(chunk, static_cast<std::streamsize>(std::min(sizeof(chunk), limit - content.size())));
        if (file.bad())
            return std::nullopt;
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (!file)
            break;
    }
    return content;
}

void createDirectory(const WideString& path) { mkdir(toUtf8(path).c_str(), 0777); }

FolderCreation createFolder(const WideString& path, std::uint32_t& error) {
    if (mkdir(toUtf8(path).c_str(), 0777) == 0)
        return FolderCreation::created;
    error = static_cast<std::uint32_t>(errno);
    return errno == EEXIST ? FolderCreation::alreadyExists : FolderCreation::failed;
}

void removeFolder(const WideString& path) { rmdir(toUtf8(path).c_str()); }

// Like a Windows search: wildcards only in the last component, matches in directory order,
// "." and ".." included when the pattern matches them.
StringList findFiles(const WideString& pattern) {
    StringList names;
    const std::string text = hostPath(pattern);
    const std::size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.find_first_of("*?") == std::string::npos) {
        struct stat status {};
        if (!name.empty() && stat(text.c_str(), &status) == 0)
            names.push_back(fromUtf8(name));
        return names;
    }
    const OwnedDirectory directory(opendir(folder.c_str()));
    if (!directory)
        return names;
    while (const dirent* entry = readdir(directory.get()))
        if (fnmatch(name.c_str(), entry->d_name, 0) == 0)
            names.push_back(fromUtf8(entry->d_name));
    return names;
}

} // namespace vesk::platform

namespace vesk::platform {

namespace {

class AppendDescriptor : public KernelObject {
  public:
    explicit AppendDescriptor(OwnedDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
    int descriptor() const { return descriptor_.get(); }

  private:
    OwnedDescriptor descriptor_;
};

// Only a file of this user's may take what the launch writes: another user could have made it
// first under the name, open to all, in a folder every user shares.
bool isOwnFile(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && status.st_uid == geteuid();
}

} // namespace

// Resolved as the system resolves the launcher's own path (/proc/self/exe): links followed.
WideString absolutePath(const WideString& path) {
    char* resolved = realpath(toUtf8(path).c_str(), nullptr);
    if (!resolved)
        return path;
    WideString result = fromUtf8(resolved);
    std::free(resolved);
    return result;
}

bool writeNewFile(const WideString& path, std::string_view bytes) {
    const std::string file = hostPath(path);
    if (file.empty())
        return false;
    OwnedDescriptor descriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!descriptor)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

AppendingFile AppendingFile::open(const WideString& path) {
    AppendingFile file;
    // The file holds settings in the clear: a new one is the user's alone, and a link planted at
    // its name is refused rather than followed to a file the link's owner chose. Opened without
    // waiting, so that a pipe planted at the name cannot hold the launch until someone reads it.
    OwnedDescriptor descriptor(
        ::open(toUtf8(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!descriptor || !isOwnFile(descriptor.get()))
        return file;
    const int flags = fcntl(descriptor.get(), F_GETFL);
    if (flags == -1 || fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        return file;
    file.handle_.reset(new AppendDescriptor(std::move(descriptor)));
    return file;
}

void AppendingFile::write(const std::string& bytes) const {
    if (!handle_)
        return;
    const int descriptor = static_cast<const AppendDescriptor*>(handle_.get())->descriptor();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

} // namespace vesk::platform
