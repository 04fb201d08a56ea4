#include "platform/posix/private_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

// The longest name a message queue takes in the folder, with the separator and the end.
constexpr std::size_t queueNameRoom = sizeof("/thread-4294967295");

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

InstanceFolder refused(std::string reason) { return {{}, std::move(reason)}; }

// Empty when `path` is a folder private to the user, else why not.
std::string notPrivateFolder(const std::string& path) {
    const std::string what = "the folder " + path;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return what + " cannot be read (" + std::strerror(errno) + ")";
    if (S_ISLNK(status.st_mode))
        return what + " is a symbolic link";
    if (!S_ISDIR(status.st_mode))
        return what + " is not a folder";
    return notPrivateToUser(status, what);
}

std::string absolutePathVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The parent may be shared with other users (the temporary folder is): whatever stands at the
// path before this process comes, a folder another user made, a link or a file, is refused.
InstanceFolder privateSubfolder(const std::string& path) {
    if (path.size() + queueNameRoom > sizeof(sockaddr_un::sun_path))
        return refused("the folder " + path + " is too long a path for the names of the sockets in it");
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refused("the folder " + path + " cannot be made (" + std::strerror(errno) + ")");
    std::string reason = notPrivateFolder(path);
    return reason.empty() ? InstanceFolder{path, {}} : refused(std::move(reason));
}

InstanceFolder findInstanceFolder() {
    const std::string runtime = absolutePathVariable("XDG_RUNTIME_DIR");
    if (!runtime.empty() && notPrivateFolder(runtime).empty())
        return privateSubfolder(runtime + "/vesk");
    std::string temporary = absolutePathVariable("TMPDIR");
    if (temporary.empty())
        temporary = "/tmp";
    return privateSubfolder(temporary + "/vesk-" + std::to_string(geteuid()));
}

} // namespace

std::string notPrivateToUser(const struct stat& status, const std::string& what) {
    if (status.st_uid != geteuid())
        return what + " belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return what + " is open to other users (mode " + octal(status.st_mode) + ")";
    return {};
}

const InstanceFolder& instanceFolder() {
    static const InstanceFolder folder = findInstanceFolder();
    return folder;
}

} // namespace vesk::platform
