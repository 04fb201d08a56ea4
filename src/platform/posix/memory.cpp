#include "platform/memory.h"

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace vesk::platform {

namespace {

std::uint64_t virtualSizeInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

} // namespace

// The host is a 64-bit process: no 32-bit caps. Its address space is the 47-bit user space,
// or the address-space limit when one is set.
MemoryStatus memoryStatus() {
    MemoryStatus result;
    struct sysinfo info {};
    if (sysinfo(&info) == 0)
        result.totalPhysical = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    std::uint64_t addressSpace = std::uint64_t{1} << 47;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        addressSpace = limit.rlim_cur;
    const std::uint64_t used = virtualSizeInUse();
    result.availableVirtual = addressSpace > used ? addressSpace - used : 0;
    return result;
}

MemoryStatus machineMemoryStatus() { return memoryStatus(); }

} // namespace vesk::platform
