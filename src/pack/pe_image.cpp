#include "pack/pe_image.h"
#include "pack/failure.h"

#include <algorithm>

namespace vesk::pack {

namespace {

constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::uint32_t kMaximumDirectories = 16;
constexpr std::size_t kDebugEntrySize = 28;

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
    if (after == sections.begin())
        return nullptr;
    const SectionHeader& section = *std::prev(after);
    const std::uint64_t span = std::max(section.virtualSize, section.sizeOfRawData);
    return rva < section.virtualAddress + span ? &section : nullptr;
}

std::optional<std::size_t> PeImage::fileOffsetOf(std::uint32_t rva, std::uint32_t length) const {
    const SectionHeader* section = sectionAt(rva);
    if (!section)
        return std::nullopt;
    const std::uint64_t within = rva - section->virtualAddress;
    if (within + length > section->sizeOfRawData)
        return std::nullopt;
    return static_cast<std::size_t>(section->pointerToRawData + within);
}

bool readPeImage(const Bytes& file, PeImage& image, std::string& error) {
    image = PeImage{};
    image.fileSize = file.size();
    if (!fits(file.size(), 0, 64) || file[0] != 'M' || file[1] != 'Z')
        return fail(error, "not a PE image (no MZ header)");
    const std::uint32_t ntOffset = readU32(file, 0x3C);
    if (!fits(file.size(), ntOffset, 4 + kCoffHeaderSize))
        return fail(error, "not a PE image (the PE header lies beyond the end of the file)");
    if (readU32(file, ntOffset) != 0x00004550)
        return fail(error, "not a PE image (no PE signature)");

    const std::size_t coff = ntOffset + 4;
    image.machine = readU16(file, coff);
    const std::uint16_t sectionCount = readU16(file, coff + 2);
    const std::uint16_t optionalSize = readU16(file, coff + 16);
    image.optionalHeaderOffset = coff + kCoffHeaderSize;
    if (!fits(file.size(), image.optionalHeaderOffset, optionalSize) || optionalSize < 2)
        return fail(error, "truncated PE image (the optional header is cut short)");

    const std::size_t opt = image.optionalHeaderOffset;
    const std::uint16_t magic = readU16(file, opt);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return fail(error, "not a PE32 or PE32+ image (unknown optional header magic)");
    image.is64 = magic == kPe32PlusMagic;
    const std::size_t countField = image.is64 ? 108 : 92;
    if (optionalSize < countField + 4)
        return fail(error, "damaged PE image (the optional header is too short)");
    image.sectionAlignment = readU32(file, opt + 32);
    image.fileAlignment = readU32(file, opt + 36);
    image.sizeOfImage = readU32(file, opt + kSizeOfImageField);
    image.sizeOfHeaders = readU32(file, opt + 60);
    const auto isPowerOfTwo = [](std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    if (!isPowerOfTwo(image.fileAlignment) || !isPowerOfTwo(image.sectionAlignment) ||
        image.fileAlignment > image.sectionAlignment)
        return fail(error, "damaged PE image (invalid section or file alignment)");

    const std::uint32_t directoryCount = readU32(file, opt + countField);
    image.dataDirectoryOffset = opt + countField + 4;
    if (directoryCount > kMaximumDirectories || countField + 4 + directoryCount * 8ull > optionalSize)
        return fail(error, "damaged PE image (the data directory does not fit its header)");
    for (std::uint32_t i = 0; i < directoryCount; ++i)
        image.directories.push_back(
            {readU32(file, image.dataDirectoryOffset + i * 8), readU32(file, image.dataDirectoryOffset + i * 8 + 4)});

    image.sectionTableOffset = opt + optionalSize;
    if (!fits(file.size(), image.sectionTableOffset, std::uint64_t{sectionCount} * kSectionHeaderSize))
        return fail(error, "truncated PE image (the section table is cut short)");
    if (image.sizeOfHeaders > file.size() ||
        image.sectionTableOffset + std::uint64_t{sectionCount} * kSectionHeaderSize > image.sizeOfHeaders)
        return fail(error, "damaged PE image (the headers do not hold the section table)");
    image.imageEnd = image.sizeOfHeaders;
    std::uint64_t previousEnd = 0;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = image.sectionTableOffset + i * kSectionHeaderSize;
        SectionHeader section;
        for (std::size_t c = 0; c < 8 && file[at + c] != 0; ++c)
            section.name.push_back(static_cast<char>(file[at + c]));
        section.virtualSize = readU32(file, at + 8);
        section.virtualAddress = readU32(file, at + 12);
        section.sizeOfRawData = readU32(file, at + 16);
        section.pointerToRawData = readU32(file, at + 20);
        section.characteristics = readU32(file, at + 36);
        section.headerOffset = at;
        if (section.virtualAddress < previousEnd || section.virtualAddress % image.sectionAlignment != 0)
            return fail(error, "damaged PE image (sections overlap or are not in address order)");
        previousEnd = section.virtualAddress +
                      alignUp(std::max(section.virtualSize, section.sizeOfRawData), image.sectionAlignment);
        if (section.sizeOfRawData != 0) {
            if (section.pointerToRawData < image.sizeOfHeaders)
                return fail(error, "damaged PE image (section " + section.name + " overlaps the headers)");
            if (!fits(file.size(), section.pointerToRawData, section.sizeOfRawData))
                return fail(error, "truncated PE image (section " + section.name + " lies beyond the end of the file)");
            image.imageEnd = std::max<std::size_t>(image.imageEnd, section.pointerToRawData + section.sizeOfRawData);
        }
        image.sections.push_back(section);
    }
    if (previousEnd > image.sizeOfImage)
        return fail(error, "damaged PE image (the sections reach beyond SizeOfImage)");
    return true;
}

std::vector<ImageTable> imageTables(const Bytes& file, const PeImage& image) {
    // Bytes at an address below the first section are the headers, mapped as they lie in the file.
    const auto located = [&](std::uint32_t rva, std::uint32_t size) -> std::optional<std::size_t> {
        if (rva + std::uint64_t{size} <= image.sizeOfHeaders &&
            (image.sections.empty() || rva + std::uint64_t{size} <= image.sections.front().virtualAddress))
            return rva;
        return image.fileOffsetOf(rva, size);
    };
    std::vector<ImageTable> tables;
    for (std::size_t index = 0; index < image.directories.size(); ++index) {
        const DataDirectory& entry = image.directories[index];
        if (index == kResourceDirectory || index == kCertificateDirectory || entry.size == 0)
            continue;
        tables.push_back({std::string("the ") + kDirectoryNames[index], index, entry.rva, entry.size,
                          located(entry.rva, entry.size)});
    }
    const std::uint32_t entryPoint = readU32(file, image.optionalHeaderOffset + kEntryPointField);
    if (entryPoint != 0)
        tables.push_back({"the entry point", kNoDirectory, entryPoint, 1, located(entryPoint, 1)});
    const DataDirectory debug = image.directory(kDebugDirectory);
    if (const std::optional<std::size_t> at = located(debug.rva, debug.size))
        for (std::size_t entry = *at; entry + kDebugEntrySize <= *at + debug.size; entry += kDebugEntrySize) {
            const std::uint32_t size = readU32(file, entry + 16);
            const std::uint32_t rva = readU32(file, entry + 20);
            const std::uint32_t offset = readU32(file, entry + 24);
            if (size != 0 && (rva != 0 || offset != 0))
                tables.push_back({"the debug data", kNoDirectory, rva, size,
                                  rva != 0 ? located(rva, size) : std::optional<std::size_t>(offset)});
        }
    return tables;
}

std::uint32_t peChecksum(const Bytes& file, std::size_t checksumOffset) {
    const auto byteAt = [&](std::size_t i) -> std::uint32_t {
        return i >= checksumOffset && i < checksumOffset + 4 ? 0 : file[i];
    };
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        sum += byteAt(i) | (i + 1 < file.size() ? byteAt(i + 1) << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

bool updatePeChecksum(Bytes& file, std::string& error) {
    PeImage image;
    if (!readPeImage(file, image, error))
        return false;
    const std::size_t field = image.optionalHeaderOffset + kCheckSumField;
    writeU32(file, field, peChecksum(file, field));
    return true;
}

} // namespace vesk::pack
