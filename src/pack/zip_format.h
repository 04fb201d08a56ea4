// The records of a zip archive that vesk-pack reads and writes: their signatures and sizes, and
// the search for the end record.
#pragma once

#include "pack/bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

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

// The end-of-directory records of `file` from the last place one fits back to `first`: the
// position of the first that `accept` takes, as zip readers search (each caller says which
// record it trusts).
template <typename Accept>
std::optional<std::size_t> findEndRecord(const Bytes& file, std::size_t first, Accept accept) {
    if (file.size() < kEndOfDirectorySize)
        return std::nullopt;
    for (std::size_t at = file.size() - kEndOfDirectorySize + 1; at-- > first;)
        if (readU32(file, at) == kEndOfDirectorySignature && accept(at))
            return at;
    return std::nullopt;
}

// How far before the last place an end record fits a reader looks for it: the longest comment,
// and `extra` more.
inline std::size_t endRecordSearchStart(const Bytes& file, std::size_t extra = 0) {
    const std::size_t last = file.size() < kEndOfDirectorySize ? 0 : file.size() - kEndOfDirectorySize;
    const std::size_t reach = kLongestComment + extra;
    return last > reach ? last - reach : 0;
}

} // namespace vesk::pack::zip
