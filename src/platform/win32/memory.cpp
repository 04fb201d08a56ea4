#include "platform/memory.h"

#include <windows.h>

#include <algorithm>

namespace vesk::platform {

// The 32-bit launcher computes shares of the classic call's counts, as 32-bit values (the system
// caps them for a 32-bit process). The 64-bit launcher takes the full figures: a share of a
// machine's memory above 4 GB must not shrink to one of 4 GB.
MemoryStatus machineMemoryStatus() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    return {status.ullTotalPhys, status.ullAvailVirtual};
}

MemoryStatus memoryStatus() {
    if constexpr (sizeof(void*) == 8) {
        return machineMemoryStatus();
    } else {
        MEMORYSTATUS status{};
        status.dwLength = sizeof(status);
        GlobalMemoryStatus(&status);
        return {status.dwTotalPhys, status.dwAvailVirtual};
    }
}

} // namespace vesk::platform
