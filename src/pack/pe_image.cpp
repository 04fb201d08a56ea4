/*
 * Reads a PE image's headers and section table into a PeImage, checking them as it goes, and
 * writes changed header fields back through PeHeaderWriter at the file offsets that reading
 * recorded. readPeImage runs readFileHeaders, readOptionalHeader and readSections in that order;
 * each later step uses offsets and fields the earlier ones stored, such as sectionTableOffset and
 * sectionAlignment. imageTables and PeImage::fileOffsetOf turn addresses into file offsets using
 * the sorted, non-overlapping section list that readSections guarantees. setPeSubsystem and
 * updatePeChecksum each read the file again first, so the offsets they write at match the current
 * bytes.
 */
#include "pack/pe_image.h"
#include "pack/byte_cursor.h"
#include "pack/failure.h"

#include <algorithm>

namespace vesk::pack {

namespace {

constexpr std::size_t kDosHeaderSize = 64;
// The DOS header field at this offset holds the file offset of the "PE\0\0" signature.
constexpr std::size_t kNtHeaderOffsetField = 0x3C;
constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
// A directory count above this is refused by readOptionalHeader, so every index below it has a
// name in kDirectoryNames.
constexpr std::uint32_t kMaximumDirectories = 16;
constexpr std::size_t kDirectoryEntrySize = 8;

// The COFF header's fields,
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionCountField = 2;
constexpr std::size_t kOptionalHeaderSizeField = 16;
// the optional header's (beside those in pe_image.h),
constexpr std::size_t kSectionAlignmentField = 32;
constexpr std::size_t kFileAlignmentField = 36;
constexpr std::size_t kSizeOfHeadersField = 60;
constexpr std::size_t kDirectoryCountField32 = 92;
constexpr std::size_t kDirectoryCountField64 = 108;
// a section table entry's,
constexpr std::size_t kSectionNameSize = 8;
constexpr std::size_t kVirtualSizeField = 8;
constexpr std::size_t kVirtualAddressField = 12;
constexpr std::size_t kRawSizeField = 16;
constexpr std::size_t kRawPointerField = 20;
constexpr std::size_t kCharacteristicsField = 36;
// and a debug directory entry's.
constexpr std::size_t kDebugEntrySize = 28;
constexpr std::size_t kDebugDataSizeField = 16;
constexpr std::size_t kDebugDataRvaField = 20;
constexpr std::size_t kDebugDataPointerField = 24;

// Indexed by data directory number; imageTables builds each ImageTable's `what` text from it.
const char* const kDirectoryNames[kMaximumDirectories] = {
    "export directory",     "import directory",       "resource directory", "exception directory",
    "certificate table",    "base relocations",       "debug directory",    "architecture directory",
    "global pointer",       "TLS directory",          "load configuration", "bound import directory",
    "import address table", "delay import directory", "CLR runtime header", "reserved directory"};

} // namespace

const SectionHeader* PeImage::sectionAt(std::uint32_t rva) const {
    // readPeImage() keeps the sections in address order without overlap: only the last one that
    // starts at or below `rva` can hold it.
    const auto after = std::upper_bound(sections.begin(), sections.end(), rva,
                                        [](std::uint32_t a, const SectionHeader& s) { return a < s.virtualAddress; });
    // No section starts at or below `rva`, so it lies in the headers or before them.
    if (after == sections.begin())
        return nullptr;
    const SectionHeader& section = *std::prev(after);
    // The larger of the two sizes counts. Example: virtualAddress 0x1000, virtualSize 0x80,
    // sizeOfRawData 0x200: 0x11FF is inside the section and 0x1200 is not.
    const std::uint64_t span = std::max(section.virtualSize, section.sizeOfRawData);
    return rva < section.virtualAddress + span ? &section : nullptr;
}

std::optional<std::size_t> PeImage::fileOffsetOf(std::uint32_t rva, std::uint32_t length) const {
    const SectionHeader* section = sectionAt(rva);
    if (!section)
        return std::nullopt;
    // 64-bit, so `within + length` cannot wrap. Only raw data counts, because bytes past
    // sizeOfRawData have no place in the file.
    const std::uint64_t within = rva - section->virtualAddress;
    if (within + length > section->sizeOfRawData)
        return std::nullopt;
    return static_cast<std::size_t>(section->pointerToRawData + within);
}

namespace {

// The DOS header, the PE signature and the COFF header; `optional` becomes the optional header's
// window.
bool readFileHeaders(const ByteCursor& file, PeImage& image, std::uint16_t& sectionCount, ByteCursor& optional,
                     std::string& error) {
    // The reads below are checked once, through ok(), after all of them, so a file shorter than
    // this window is reported as having no MZ header.
    ByteCursor dos = file.window(0, kDosHeaderSize);
    const bool mz = dos.u8() == 'M' && dos.u8() == 'Z';
    const std::uint32_t ntOffset = dos.seek(kNtHeaderOffsetField).u32();
    if (!dos.ok() || !mz)
        return fail(error, "not a PE image (no MZ header)");
    // The 4-byte signature followed by the 20-byte COFF header.
    ByteCursor nt = file.window(ntOffset, 4 + kCoffHeaderSize);
    const std::uint32_t signature = nt.u32();
    if (!nt.ok())
        return fail(error, "not a PE image (the PE header lies beyond the end of the file)");
    if (signature != kPeSignature)
        return fail(error, "not a PE image (no PE signature)");

    // After the signature, the position is the COFF header's file offset.
    image.coffHeaderOffset = nt.position();
    // take() moves `nt` past the COFF header, so its position is then the optional header's
    // offset.
    ByteCursor coff = nt.take(kCoffHeaderSize);
    image.machine = coff.u16();
    sectionCount = coff.u16();
    const std::uint16_t optionalSize = coff.seek(kOptionalHeaderSizeField).u16();
    image.optionalHeaderOffset = nt.position();
    // The table follows the optional header at the size the COFF header declares, not at a size
    // implied by the magic.
    image.sectionTableOffset = image.optionalHeaderOffset + optionalSize;
    optional = file.window(image.optionalHeaderOffset, optionalSize);
    // At least the 2-byte magic must be there for readOptionalHeader.
    if (!optional.ok() || optionalSize < 2)
        return fail(error, "truncated PE image (the optional header is cut short)");
    return true;
}

// Zero is refused; for 0x200, 0x200 & 0x1FF is 0.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The optional header's fields and data directories.
bool readOptionalHeader(ByteCursor optional, PeImage& image, std::string& error) {
    const std::uint16_t magic = optional.u16();
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return fail(error, "not a PE32 or PE32+ image (unknown optional header magic)");
    image.is64 = magic == kPe32PlusMagic;
    const std::size_t countField = image.is64 ? kDirectoryCountField64 : kDirectoryCountField32;
    // Every fixed field read below lies before the directory count (the subsystem at 68 is the
    // furthest), so PE32 needs 96 bytes and PE32+ needs 112.
    if (optional.size() < countField + 4)
        return fail(error, "damaged PE image (the optional header is too short)");
    image.sizeOfInitializedData = optional.seek(kSizeOfInitializedDataField).u32();
    image.entryPoint = optional.seek(kEntryPointField).u32();
    image.sectionAlignment = optional.seek(kSectionAlignmentField).u32();
    image.fileAlignment = optional.seek(kFileAlignmentField).u32();
    image.sizeOfImage = optional.seek(kSizeOfImageField).u32();
    image.sizeOfHeaders = optional.seek(kSizeOfHeadersField).u32();
    image.checksum = optional.seek(kCheckSumField).u32();
    image.subsystem = optional.seek(kSubsystemField).u16();
    // Both alignments being non-zero also keeps the modulo in readSections from dividing by zero.
    if (!isPowerOfTwo(image.fileAlignment) || !isPowerOfTwo(image.sectionAlignment) ||
        image.fileAlignment > image.sectionAlignment)
        return fail(error, "damaged PE image (invalid section or file alignment)");

    const std::uint32_t directoryCount = optional.seek(countField).u32();
    image.dataDirectoryOffset = optional.position();
    // The product is 64-bit, so a huge count cannot wrap into a small window; the count limit is
    // checked after the take, together with the window.
    ByteCursor directories = optional.take(directoryCount * std::uint64_t{kDirectoryEntrySize});
    if (directoryCount > kMaximumDirectories || !directories.ok())
        return fail(error, "damaged PE image (the data directory does not fit its header)");
    for (std::uint32_t i = 0; i < directoryCount; ++i) {
        // `directories` gets exactly directoryCount entries; PeImage::directory() gives zeros for
        // any index past them.
        DataDirectory& entry = image.directories.emplace_back();
        entry.rva = directories.u32();
        entry.size = directories.u32();
    }
    return true;
}

// One entry of the section table.
SectionHeader readSectionHeader(ByteCursor entry) {
    SectionHeader section;
    section.headerOffset = entry.position();
    char name[kSectionNameSize] = {};
    for (char& c : name)
        c = static_cast<char>(entry.u8());
    // The name ends at the first NUL, or is all 8 bytes when there is none.
    section.name.assign(name, std::find(name, name + kSectionNameSize, '\0'));
    section.virtualSize = entry.seek(kVirtualSizeField).u32();
    section.virtualAddress = entry.seek(kVirtualAddressField).u32();
    section.sizeOfRawData = entry.seek(kRawSizeField).u32();
    section.pointerToRawData = entry.seek(kRawPointerField).u32();
    section.characteristics = entry.seek(kCharacteristicsField).u32();
    return section;
}

// The section table: sections in address order, their raw data after the headers and in the file.
bool readSections(const ByteCursor& file, std::uint16_t sectionCount, PeImage& image, std::string& error) {
    const std::uint64_t tableSize = std::uint64_t{sectionCount} * kSectionHeaderSize;
    ByteCursor table = file.window(image.sectionTableOffset, tableSize);
    if (!table.ok())
        return fail(error, "truncated PE image (the section table is cut short)");
    // The section table must end inside SizeOfHeaders, which itself must lie inside the file.
    if (image.sizeOfHeaders > image.fileSize || image.sectionTableOffset + tableSize > image.sizeOfHeaders)
        return fail(error, "damaged PE image (the headers do not hold the section table)");
    // imageEnd grows to the furthest end of any section's raw data; overlaySize() is what lies
    // beyond it.
    image.imageEnd = image.sizeOfHeaders;
    std::uint64_t previousEnd = 0;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const SectionHeader section = readSectionHeader(table.take(kSectionHeaderSize));
        // previousEnd is the previous section's end rounded up to sectionAlignment. Example: a
        // section at 0x1000 with size 0x1234 and alignment 0x1000 ends at 0x3000, so the next one
        // must start at 0x3000 or later. sectionAt() relies on this order.
        if (section.virtualAddress < previousEnd || section.virtualAddress % image.sectionAlignment != 0)
            return fail(error, "damaged PE image (sections overlap or are not in address order)");
        previousEnd = section.virtualAddress +
                      alignUp(std::max(section.virtualSize, section.sizeOfRawData), image.sectionAlignment);
        // A section without raw data has no file range to check and leaves imageEnd as it is.
        if (section.sizeOfRawData != 0) {
            if (section.pointerToRawData < image.sizeOfHeaders)
                return fail(error, "damaged PE image (section " + section.name + " overlaps the headers)");
            if (!file.window(section.pointerToRawData, section.sizeOfRawData).ok())
                return fail(error, "truncated PE image (section " + section.name + " lies beyond the end of the file)");
            image.imageEnd = std::max<std::size_t>(image.imageEnd, section.pointerToRawData + section.sizeOfRawData);
        }
        image.sections.push_back(section);
    }
    // previousEnd now holds the aligned end of the last section, or 0 when there are none.
    if (previousEnd > image.sizeOfImage)
        return fail(error, "damaged PE image (the sections reach beyond SizeOfImage)");
    return true;
}

} // namespace

bool readPeImage(const Bytes& file, PeImage& image, std::string& error) {
    // Starts from a blank image so that no sections or directories from an earlier read remain;
    // after a failure, `image` holds what was read up to that point.
    image = PeImage{};
    image.fileSize = file.size();
    const ByteCursor whole(file);
    std::uint16_t sectionCount = 0;
    ByteCursor optional = whole;
    if (!readFileHeaders(whole, image, sectionCount, optional, error) || !readOptionalHeader(optional, image, error))
        return false;
    return readSections(whole, sectionCount, image, error);
}

std::vector<ImageTable> imageTables(const Bytes& file, const PeImage& image) {
    // Bytes at an address below the first section are the headers, mapped as they lie in the file.
    const auto located = [&](std::uint32_t rva, std::uint32_t size) -> std::optional<std::size_t> {
        // Bytes that end at or before both SizeOfHeaders and the first section's address lie in
        // the file at their own address.
        if (rva + std::uint64_t{size} <= image.sizeOfHeaders &&
            (image.sections.empty() || rva + std::uint64_t{size} <= image.sections.front().virtualAddress))
            return rva;
        return image.fileOffsetOf(rva, size);
    };
    std::vector<ImageTable> tables;
    for (std::size_t index = 0; index < image.directories.size(); ++index) {
        const DataDirectory& entry = image.directories[index];
        // Resource and certificate entries are skipped, and so is any directory with size 0.
        if (index == kResourceDirectory || index == kCertificateDirectory || entry.size == 0)
            continue;
        tables.push_back({std::string("the ") + kDirectoryNames[index], index, entry.rva, entry.size,
                          located(entry.rva, entry.size)});
    }
    if (image.entryPoint != 0)
        tables.push_back({"the entry point", kNoDirectory, image.entryPoint, 1, located(image.entryPoint, 1)});
    const DataDirectory debug = image.directory(kDebugDirectory);
    const std::optional<std::size_t> debugEntries = located(debug.rva, debug.size);
    // When the debug directory cannot be located, or is absent (located(0, 0) gives offset 0 with
    // size 0), the window is empty and the loop does not run.
    ByteCursor entries = ByteCursor(file).window(debugEntries.value_or(0), debugEntries ? debug.size : 0);
    while (entries.remaining() >= kDebugEntrySize) {
        ByteCursor entry = entries.take(kDebugEntrySize);
        const std::uint32_t size = entry.seek(kDebugDataSizeField).u32();
        const std::uint32_t rva = entry.seek(kDebugDataRvaField).u32();
        const std::uint32_t offset = entry.seek(kDebugDataPointerField).u32();
        // Entries with no data, or with neither an address nor a file pointer, are passed over;
        // unmapped data (rva 0) takes its raw file pointer as the offset.
        if (size != 0 && (rva != 0 || offset != 0))
            tables.push_back({"the debug data", kNoDirectory, rva, size,
                              rva != 0 ? located(rva, size) : std::optional<std::size_t>(offset)});
    }
    return tables;
}

std::uint32_t peChecksum(const Bytes& file, std::size_t checksumOffset) {
    const auto byteAt = [&](std::size_t i) -> std::uint32_t {
        // The four checksum bytes count as zero, so the stored checksum does not feed into its own
        // computation.
        return i >= checksumOffset && i < checksumOffset + 4 ? 0 : file[i];
    };
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        // Little-endian 16-bit words; an odd last byte counts as a low byte. Example: bytes 01 02
        // 03 give 0x0201 + 0x0003 = 0x0204, and the file size 3 then makes 0x0207.
        sum += byteAt(i) | (i + 1 < file.size() ? byteAt(i + 1) << 8 : 0);
        // The carry is folded back after each word, which keeps the sum below 0x20000.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // A last fold leaves a 16-bit value, and the file size is added to it.
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

void PeHeaderWriter::setSectionCount(std::uint16_t count) {
    // Each setter writes at an offset found by readPeImage; since image_ is never updated, the
    // offsets stay those of the file as it was read.
    writeU16(file_, image_.coffHeaderOffset + kSectionCountField, count);
}
void PeHeaderWriter::setSizeOfInitializedData(std::uint32_t size) {
    writeU32(file_, image_.optionalHeaderOffset + kSizeOfInitializedDataField, size);
}
void PeHeaderWriter::setSizeOfImage(std::uint32_t size) {
    writeU32(file_, image_.optionalHeaderOffset + kSizeOfImageField, size);
}
void PeHeaderWriter::setChecksum(std::uint32_t checksum) { writeU32(file_, image_.checksumOffset(), checksum); }
void PeHeaderWriter::setSubsystem(std::uint16_t subsystem) {
    writeU16(file_, image_.optionalHeaderOffset + kSubsystemField, subsystem);
}

void PeHeaderWriter::setDirectory(std::size_t index, DataDirectory entry) {
    // Entry `index` lies 8 bytes per entry after directory 0.
    const std::size_t at = image_.dataDirectoryOffset + index * kDirectoryEntrySize;
    writeU32(file_, at, entry.rva);
    writeU32(file_, at + 4, entry.size);
}

void PeHeaderWriter::setSectionPlacement(std::size_t index, const SectionHeader& section) {
    const std::size_t at = image_.sectionHeaderOffset(index);
    writeU32(file_, at + kVirtualSizeField, section.virtualSize);
    writeU32(file_, at + kVirtualAddressField, section.virtualAddress);
    writeU32(file_, at + kRawSizeField, section.sizeOfRawData);
    writeU32(file_, at + kRawPointerField, section.pointerToRawData);
}

void PeHeaderWriter::setSectionHeader(std::size_t index, const SectionHeader& section) {
    const std::size_t at = image_.sectionHeaderOffset(index);
    // Zeroing the whole entry first pads a short name with NULs and leaves every field not written
    // below at zero; a name longer than 8 bytes is cut to 8.
    std::fill_n(file_.begin() + static_cast<std::ptrdiff_t>(at), kSectionHeaderSize, std::uint8_t{0});
    std::copy_n(section.name.begin(), std::min(section.name.size(), kSectionNameSize),
                file_.begin() + static_cast<std::ptrdiff_t>(at));
    setSectionPlacement(index, section);
    writeU32(file_, at + kCharacteristicsField, section.characteristics);
}

bool setPeSubsystem(Bytes& file, std::uint16_t subsystem, std::string& error) {
    PeImage image;
    // Reading the file again gives offsets that match its current bytes, and refuses a file that
    // is not a PE image before anything is written.
    if (!readPeImage(file, image, error))
        return false;
    PeHeaderWriter(file, image).setSubsystem(subsystem);
    return true;
}

bool updatePeChecksum(Bytes& file, std::string& error) {
    PeImage image;
    if (!readPeImage(file, image, error))
        return false;
    PeHeaderWriter(file, image).setChecksum(peChecksum(file, image.checksumOffset()));
    return true;
}

} // namespace vesk::pack
