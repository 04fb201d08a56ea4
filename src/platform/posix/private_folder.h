// The folder where the instance objects of one user live on the host, which nobody else may enter.
#pragma once

#include <string>
#include <sys/stat.h>

namespace vesk::platform {

// Owned by this process's user, and nobody else may read, write or enter it.
bool privateToUser(const struct stat& status);

// "$XDG_RUNTIME_DIR/vesk" when that variable names a folder private to the user, else
// "vesk-<uid>" in $TMPDIR or /tmp; made with mode 0700 when missing. Decided once per process,
// so that the objects of a launch stay in one folder whatever becomes of its environment. Empty
// when the folder is not private to this user (another user made it first, it is a link, or it
// is open to others; it is never repaired) or its path leaves no room for a socket's name in it.
const std::string& privateInstanceFolder();

} // namespace vesk::platform
