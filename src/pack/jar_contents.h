// What an application's jar holds, read as far as vesk-pack's check needs: the names in its
// central directory, and the bytes of a small entry, stored or deflated. Bounded: nothing is read
// outside the file's bytes, and an entry is decoded only up to a given size.
#pragma once

#include "pack/bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::pack {

struct JarEntry {
    std::string name; // as stored: UTF-8, "/"-separated
    std::uint16_t method = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::size_t localHeader = 0; // its local header's position in the file
};

// The entries of the zip archive that ends `file`: a jar, or an executable that carries one
// (its offsets then count from the archive's own start, a signature may follow it). None when no
// end record with a directory where it says is found, or the directory is damaged or ZIP64.
std::optional<std::vector<JarEntry>> jarEntries(const Bytes& file);

// The entry's bytes, when it is stored or deflated and holds at most `limit` bytes.
std::optional<Bytes> jarEntryData(const Bytes& file, const JarEntry& entry, std::size_t limit);

} // namespace vesk::pack
