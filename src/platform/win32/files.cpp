#include "platform/files.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

bool fileExists(const WideString& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(wide(path), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

void createDirectory(const WideString& path) { CreateDirectoryW(wide(path), nullptr); }

} // namespace vesk::platform
