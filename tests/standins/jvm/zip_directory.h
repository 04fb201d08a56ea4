// A zip archive's central directory as the JDK's zip reader reads it (java.util.zip.ZipFile, with
// which the system class loader opens each jar of the class path), and the one check its class
// loading adds: the entry's local header lies where the directory says. Nothing is decompressed.
// The rule, measured on OpenJDK 17 (the host suite's test_jar_reading runs its table of cases
// through both the real VM and this code):
// - The end record is searched backwards from the end of the file: a "PK\5\6" whose comment ends
//   exactly at the end of the file is taken as it is; one followed by other bytes (a signature
//   appended to an executable that carries its jar) only when the directory's signature lies where
//   the record's directory size puts it and a local header's signature where its directory offset
//   puts the archive's start. A signature failing that check is passed over.
// - The search reaches back 65,636 bytes from the end: a little more than the 65,557 that a
//   record with the longest comment needs, as the reader scans in overlapping blocks.
// - The record taken is final: a comment running past the end, or a damaged directory, refuses
//   the file; no earlier record is tried.
// - The directory is walked by its size, not the record's entry count, and must end exactly where
//   the end record begins; an encrypted entry or a compression method other than stored and
//   deflated refuses the whole archive.
// Offsets count from the archive's start (the directory's position less its recorded offset), so
// an archive appended to other bytes reads as the bare archive does.
// Kept free of Windows calls, so that the host builds it to compare it with the real VM.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// Fills `bytes` with the `count` bytes of the file at `offset`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)>;

struct ZipEntry {
    std::string name;          // as stored: UTF-8, "/"-separated
    std::uint64_t localHeader; // its local header's position in the file
};

// The entries of the archive in a file of `fileSize` bytes; nothing when the zip reader refuses
// the file (no end record it accepts, or a damaged directory), which the class loader then skips.
std::optional<std::vector<ZipEntry>> zipDirectory(std::uint64_t fileSize, const ReadAt& readAt);

// Whether the class loader can read `entryName` from the file: the archive opens, lists it, and
// its local header's signature is where the directory puts it.
bool zipHoldsReadableEntry(std::uint64_t fileSize, const ReadAt& readAt, const std::string& entryName);

} // namespace standin
