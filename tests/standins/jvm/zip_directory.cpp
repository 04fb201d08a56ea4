/*
 * Finds a zip archive's end record near the end of a file, walks its central directory into name
 * and local-header pairs, and checks one entry's local header. All reading goes through the
 * caller's ReadAt. findEndRecord chooses the record, zipDirectory checks its bounds again and
 * parses the entries, and zipHoldsReadableEntry adds the local-signature check. Offsets are
 * 64-bit, and each subtraction is guarded so it cannot wrap.
 */
#include "zip_directory.h"

#include <algorithm>

namespace standin {

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;   // "PK\5\6"
constexpr std::uint32_t entrySignature = 0x02014b50; // "PK\1\2"
constexpr std::uint32_t localSignature = 0x04034b50; // "PK\3\4"
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t entryHeaderSize = 46;
// The reader scans 128-byte blocks, each 22 bytes over the one after it, from the end of the file
// until a block starts below where a record with the longest comment (65,535 bytes) could begin:
// the last block it reads starts 65,636 bytes before the end.
constexpr std::uint64_t searchedTail = 65636;
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;
constexpr std::uint16_t encryptedFlag = 1;

// Assembles `width` bytes from `at` as a little-endian value, highest byte first: for width 2 and
// bytes 34 12 it gives 0x1234.
std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

bool signatureAt(const ReadAt& readAt, std::uint64_t offset, std::uint32_t signature) {
    std::string bytes;
    return readAt(offset, 4, bytes) && little(bytes, 0, 4) == signature;
}

struct EndRecord {
    std::uint64_t offset = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    std::uint32_t commentLength = 0;
};

// A record followed by bytes its comment does not account for counts only when the directory and
// the archive's first local header are where it says.
bool pointsAtArchive(const EndRecord& record, const ReadAt& readAt) {
    // A directory larger than the bytes before the record would wrap the subtraction below, so
    // such a record is passed over.
    if (record.directorySize > record.offset)
        return false;
    const std::uint64_t directory = record.offset - record.directorySize;
    if (record.directoryOffset > directory)
        return false;
    return signatureAt(readAt, directory, entrySignature) &&
           signatureAt(readAt, directory - record.directoryOffset, localSignature);
}

std::optional<EndRecord> findEndRecord(std::uint64_t fileSize, const ReadAt& readAt) {
    if (fileSize < endRecordSize)
        return std::nullopt;
    // A file shorter than the searched tail is read whole: for 1,000 bytes, tailStart is 0.
    const std::uint64_t tailStart = fileSize - std::min(fileSize, searchedTail);
    std::string tail;
    if (!readAt(tailStart, static_cast<std::size_t>(fileSize - tailStart), tail))
        return std::nullopt;
    // Starts at the last index where a whole 22-byte record fits and moves backwards, so the
    // signature nearest the end is tried first; a 22-byte tail tries only index 0.
    for (std::size_t at = tail.size() - endRecordSize + 1; at-- > 0;) {
        if (little(tail, at, 4) != endSignature)
            continue;
        // The directory size, directory offset and comment length sit at bytes 12, 16 and 20 of
        // the record.
        EndRecord record{tailStart + at, little(tail, at + 12, 4), little(tail, at + 16, 4), little(tail, at + 20, 2)};
        // A comment ending exactly at the end of the file is accepted with no further check.
        if (record.offset + endRecordSize + record.commentLength == fileSize || pointsAtArchive(record, readAt))
            return record;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<ZipEntry>> zipDirectory(std::uint64_t fileSize, const ReadAt& readAt) {
    const auto record = findEndRecord(fileSize, readAt);
    // pointsAtArchive can accept a record whose comment runs past the end; the file is then
    // refused, and no earlier record is tried.
    if (!record || record->offset + endRecordSize + record->commentLength > fileSize)
        return std::nullopt;
    if (record->directorySize > record->offset)
        return std::nullopt;
    const std::uint64_t directoryStart = record->offset - record->directorySize;
    if (record->directoryOffset > directoryStart)
        return std::nullopt;
    // With the directory at 5,000 and a recorded offset of 3,000, the archive starts at 2,000, and
    // that is added to every local-header offset.
    const std::uint64_t archiveStart = directoryStart - record->directoryOffset;
    std::string directory;
    if (!readAt(directoryStart, record->directorySize, directory))
        return std::nullopt;

    std::vector<ZipEntry> entries;
    std::size_t at = 0;
    // Fewer bytes than one header left over stop the loop, and the check after it refuses them.
    while (at + entryHeaderSize <= directory.size()) {
        if (little(directory, at, 4) != entrySignature || (little(directory, at + 8, 2) & encryptedFlag) != 0)
            return std::nullopt;
        const std::uint32_t method = little(directory, at + 10, 2);
        if (method != stored && method != deflated)
            return std::nullopt;
        const std::size_t nameLength = little(directory, at + 28, 2);
        // The next header follows the name, the extra field (length at 30) and the comment (length
        // at 32).
        const std::size_t next =
            at + entryHeaderSize + nameLength + little(directory, at + 30, 2) + little(directory, at + 32, 2);
        if (next > directory.size())
            return std::nullopt;
        entries.push_back(
            {directory.substr(at + entryHeaderSize, nameLength), archiveStart + little(directory, at + 42, 4)});
        at = next;
    }
    if (at != directory.size())
        return std::nullopt;
    return entries;
}

bool zipHoldsReadableEntry(std::uint64_t fileSize, const ReadAt& readAt, const std::string& entryName) {
    const auto entries = zipDirectory(fileSize, readAt);
    if (!entries)
        return false;
    const auto entry = std::find_if(entries->begin(), entries->end(),
                                    [&](const ZipEntry& candidate) { return candidate.name == entryName; });
    // When a name appears more than once, the first entry with it is the one checked.
    return entry != entries->end() && signatureAt(readAt, entry->localHeader, localSignature);
}

} // namespace standin
