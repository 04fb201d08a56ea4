/*
 * Reports whether Windows is NT-based, asking first with the extended version structure and, if
 * that call is refused, again with the basic one. It returns false when both calls fail.
 */
#include "platform/system.h"

#include <windows.h>

namespace vesk::platform {

bool isNtPlatform() {
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended)))
        return extended.dwPlatformId == VER_PLATFORM_WIN32_NT;
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    if (GetVersionExW(&basic))
        return basic.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return false;
}

} // namespace vesk::platform
