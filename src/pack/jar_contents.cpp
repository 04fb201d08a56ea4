#include "pack/jar_contents.h"

#include "pack/byte_cursor.h"
#include "pack/inflate.h"
#include "pack/zip_format.h"

namespace vesk::pack {

namespace {

using namespace zip;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

// The end record searched backwards from the end, taken when the directory it describes lies
// right before it (its first entry's signature where its size puts it).
bool findDirectory(const Bytes& file, std::size_t& directoryStart, std::size_t& end) {
    // A signature may follow an archive that an executable carries: a little more than the
    // longest comment is searched.
    const auto found = findEndRecord(file, endRecordSearchStart(file, 16 * 1024), [&](std::size_t at) {
        const std::uint32_t directorySize = readU32(file, at + 12);
        return directorySize <= at &&
               (directorySize == 0 || readU32(file, at - directorySize) == kDirectoryEntrySignature);
    });
    if (!found)
        return false;
    end = *found;
    directoryStart = end - readU32(file, end + 12);
    return true;
}

} // namespace

std::optional<std::vector<JarEntry>> jarEntries(const Bytes& file) {
    std::size_t directoryStart = 0, end = 0;
    if (!findDirectory(file, directoryStart, end))
        return std::nullopt;
    if (end >= kZip64LocatorSize && readU32(file, end - kZip64LocatorSize) == kZip64LocatorSignature)
        return std::nullopt;
    const std::uint32_t recordedOffset = readU32(file, end + 16);
    if (recordedOffset == kZip64Marker || recordedOffset > directoryStart)
        return std::nullopt;
    // Offsets count from the archive's start: where the directory lies, less its recorded offset.
    const std::size_t archiveStart = directoryStart - recordedOffset;
    std::vector<JarEntry> entries;
    ByteCursor directory = ByteCursor(file).window(directoryStart, end - directoryStart);
    while (directory.ok() && directory.remaining() > 0) {
        if (directory.u32() != kDirectoryEntrySignature)
            return std::nullopt;
        JarEntry entry;
        directory.skip(6);
        entry.method = directory.u16();
        directory.skip(8);
        entry.compressedSize = directory.u32();
        entry.size = directory.u32();
        const std::uint16_t nameLength = directory.u16();
        const std::uint16_t extraLength = directory.u16();
        const std::uint16_t commentLength = directory.u16();
        directory.skip(8);
        const std::uint32_t localOffset = directory.u32();
        ByteCursor name = directory.take(nameLength);
        directory.skip(std::uint64_t{extraLength} + commentLength);
        if (!directory.ok() || localOffset == kZip64Marker || entry.compressedSize == kZip64Marker)
            return std::nullopt;
        entry.name.assign(reinterpret_cast<const char*>(file.data() + name.position()), nameLength);
        entry.localHeader = archiveStart + localOffset;
        entries.push_back(std::move(entry));
    }
    if (!directory.ok())
        return std::nullopt;
    return entries;
}

std::optional<Bytes> jarEntryData(const Bytes& file, const JarEntry& entry, std::size_t limit) {
    if (entry.size > limit || (entry.method != kStored && entry.method != kDeflated))
        return std::nullopt;
    ByteCursor header = ByteCursor(file).from(entry.localHeader);
    if (header.u32() != kLocalHeaderSignature)
        return std::nullopt;
    header.seek(26);
    const std::uint16_t nameLength = header.u16();
    const std::uint16_t extraLength = header.u16();
    const ByteCursor data =
        header.window(kLocalHeaderSize + std::uint64_t{nameLength} + extraLength, entry.compressedSize);
    if (!data.ok())
        return std::nullopt;
    const std::uint8_t* start = file.data() + data.position();
    std::optional<Bytes> bytes =
        entry.method == kStored ? Bytes(start, start + data.size()) : inflate(start, data.size(), limit);
    // What the directory says the entry holds, or nothing: a damaged entry is not half read.
    if (!bytes || bytes->size() != entry.size)
        return std::nullopt;
    return bytes;
}

} // namespace vesk::pack
