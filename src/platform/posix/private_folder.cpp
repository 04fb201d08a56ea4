#include "platform/posix/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

// The longest name a message queue takes in the folder, with the separator and the end.
constexpr std::size_t queueNameRoom = sizeof("/thread-4294967295");

bool isPrivateFolder(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && privateToUser(status);
}

std::string absolutePathVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The parent may be shared with other users (the temporary folder is): whatever stands at the
// path before this process comes, a folder another user made, a link or a file, is refused.
std::string privateSubfolder(const std::string& path) {
    if (path.size() + queueNameRoom > sizeof(sockaddr_un::sun_path))
        return {};
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(path) ? path : std::string();
}

std::string findPrivateFolder() {
    const std::string runtime = absolutePathVariable("XDG_RUNTIME_DIR");
    if (!runtime.empty() && isPrivateFolder(runtime))
        return privateSubfolder(runtime + "/vesk");
    std::string temporary = absolutePathVariable("TMPDIR");
    if (temporary.empty())
        temporary = "/tmp";
    return privateSubfolder(temporary + "/vesk-" + std::to_string(geteuid()));
}

} // namespace

bool privateToUser(const struct stat& status) {
    return status.st_uid == geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

const std::string& privateInstanceFolder() {
    static const std::string folder = findPrivateFolder();
    return folder;
}

} // namespace vesk::platform
