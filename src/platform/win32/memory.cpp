#include "platform/memory.h"

#include <windows.h>

namespace vesk::platform {

// The classic call: its counts are 32-bit, capped as the system caps them for this process.
MemoryStatus memoryStatus() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return {static_cast<std::uint32_t>(status.dwTotalPhys), static_cast<std::uint32_t>(status.dwAvailVirtual)};
}

} // namespace vesk::platform
