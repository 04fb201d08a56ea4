// Unpredictable bytes from the operating system's random source, for keys the tools make.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::platform {

// Fills `size` bytes; false when the system gave none.
bool fillRandom(std::uint8_t* data, std::size_t size);

} // namespace vesk::platform
