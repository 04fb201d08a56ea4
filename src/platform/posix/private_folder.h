// The folder where the instance objects of one user live on the host, which nobody else may enter.
#pragma once

#include <string>
#include <sys/stat.h>

namespace vesk::platform {

// Why a folder or file may not hold the user's instance objects: owned by another user, or open
// to others (read, write or enter), in words after `what` ("the folder /tmp/vesk-0"). Empty when
// it is owned by this process's user and nobody else may read, write or enter it.
std::string notPrivateToUser(const struct stat& status, const std::string& what);

struct InstanceFolder {
    std::string path;    // empty when there is none
    std::string refusal; // then why, in words
};

// "$XDG_RUNTIME_DIR/vesk" when that variable names a folder private to the user, else
// "vesk-<uid>" in $TMPDIR or /tmp; made with mode 0700 when missing. Decided once per process,
// so that the objects of a launch stay in one folder whatever becomes of its environment. No path
// when the folder is not private to this user (another user made it first, it is a link, or it
// is open to others; it is never repaired) or its path leaves no room for a socket's name in it.
const InstanceFolder& instanceFolder();

// The path of instanceFolder(), empty when there is none.
inline const std::string& privateInstanceFolder() { return instanceFolder().path; }

} // namespace vesk::platform
