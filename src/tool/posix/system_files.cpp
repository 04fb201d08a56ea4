#include "tool/system_files.h"

#include "platform/posix/owned_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vesk::tool {

OwnedFile openForReading(const std::string& path) { return OwnedFile(std::fopen(path.c_str(), "rb")); }

// O_EXCL never opens what already has the name, nor follows a link there. The mode is the one a
// plain fopen() gives under the umask: the output is a program the vendor ships, not a secret.
NewFileResult writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    platform::OwnedDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file)
        return errno == EEXIST ? NewFileResult::nameTaken : NewFileResult::notCreated;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
    return ::close(file.release()) == 0 && written ? NewFileResult::written : NewFileResult::notWritten;
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

bool renameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace vesk::tool
