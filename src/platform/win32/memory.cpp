#include "platform/memory.h"

#include <windows.h>

#include <algorithm>

namespace vesk::platform {

// The classic call: its counts are what the launcher computes shares of, as 32-bit values. The
// system caps them for a 32-bit process; a 64-bit build caps them the same way.
MemoryStatus memoryStatus() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    constexpr SIZE_T cap = 0xFFFFFFFF;
    return {std::min<SIZE_T>(status.dwTotalPhys, cap), std::min<SIZE_T>(status.dwAvailVirtual, cap)};
}

} // namespace vesk::platform
