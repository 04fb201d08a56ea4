// The "JVM Type" setting: which VM of a runtime the launch asks for.
#pragma once

#include <cstdint>

namespace vesk {

enum class VmType : std::int32_t {
    any = 0,         // the first VM the runtime folder holds
    server = 1,      // only a server VM
    favorServer = 2, // a server VM where the runtime has one, else any
};

} // namespace vesk
