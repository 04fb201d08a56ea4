#include "platform/files.h"

#include <sys/stat.h>

namespace vesk::platform {

bool fileExists(const WideString& path) {
    struct stat status {};
    return !path.empty() && stat(toUtf8(path).c_str(), &status) == 0;
}

void createDirectory(const WideString& path) { mkdir(toUtf8(path).c_str(), 0777); }

} // namespace vesk::platform
