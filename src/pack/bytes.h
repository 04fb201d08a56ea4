// Little-endian byte access shared by the image, resource, icon and version readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::pack {

using Bytes = std::vector<std::uint8_t>;

// True when `length` bytes from `offset` lie inside a buffer of `size` bytes (without overflow).
inline bool fits(std::size_t size, std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
}

// Unchecked: the callers check the range first. Readers of outside files read through a ByteCursor
// (byte_cursor.h), whose reads cannot run past the data.
inline std::uint16_t readU16(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}
inline std::uint32_t readU32(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}
inline std::uint16_t readU16(const Bytes& data, std::size_t offset) { return readU16(data.data(), offset); }
inline std::uint32_t readU32(const Bytes& data, std::size_t offset) { return readU32(data.data(), offset); }

inline void writeU16(Bytes& data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void writeU32(Bytes& data, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void appendU16(Bytes& data, std::uint16_t value) {
    data.push_back(static_cast<std::uint8_t>(value));
    data.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void appendU32(Bytes& data, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Pads with zeros up to the next multiple of `alignment` (a power of two).
inline void padTo(Bytes& data, std::size_t alignment) {
    while (data.size() % alignment != 0)
        data.push_back(0);
}

inline std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace vesk::pack
