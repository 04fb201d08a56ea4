// How much memory the machine and the launcher's process have.
#pragma once

#include <cstdint>

namespace vesk::platform {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;    // bytes of physical memory
    std::uint64_t availableVirtual = 0; // bytes of address space this process can still reserve
};

MemoryStatus memoryStatus();

} // namespace vesk::platform
