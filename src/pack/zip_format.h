// The records of a zip archive that vesk-pack reads and writes: their signatures and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::pack::zip {

inline constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
inline constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::size_t kEndOfDirectorySize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kDirectoryEntrySize = 46;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLongestComment = 0xFFFF;
inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

} // namespace vesk::pack::zip
