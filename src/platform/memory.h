// How much memory the machine and the launcher's process have.
#pragma once

#include <cstdint>

namespace vesk::platform {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;    // bytes of physical memory
    std::uint64_t availableVirtual = 0; // bytes of address space this process can still reserve
};

// As the launcher reads them for its memory shares: on Windows a 32-bit build takes the classic
// 32-bit counts, a 64-bit build the full figures.
MemoryStatus memoryStatus();

// The machine's physical memory and this process's address space as full figures, whatever this
// process's own bitness: what another launcher's figures are derived from when it is explained.
MemoryStatus machineMemoryStatus();

} // namespace vesk::platform
