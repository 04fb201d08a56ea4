// The named shared block through which the instances of one launcher talk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Laid out as every launcher of this kind reads it, little-endian, 2092 bytes.
struct InstanceBlock {
    std::uint32_t listenerThreadId; // the first instance's listener: where forwarded calls go
    std::uint32_t firstProcessId;   // the first instance: the process a later instance watches
    std::uint32_t messageId;        // the registered instance message
    char16_t forwardedArguments[1040];
};
static_assert(sizeof(InstanceBlock) == 2092 && offsetof(InstanceBlock, forwardedArguments) == 12,
              "the block's layout is shared with other builds of the launcher");

constexpr std::uint32_t instanceBlockSize = sizeof(InstanceBlock);

// A writer uses only the first 1040 bytes of the area, every terminator included.
constexpr std::size_t forwardedListLimit = 1040;

} // namespace vesk
