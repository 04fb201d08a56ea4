#include "platform/files.h"
#include "platform/posix/image_rcdata.h"
#include "platform/resources.h"

#include <optional>
#include <string>

namespace vesk::platform {

namespace {

// A launcher is a few megabytes; an image larger than this is not one.
constexpr std::size_t imageLimit = 256u * 1024 * 1024;

constexpr std::uint32_t rcDataType = 10;
constexpr std::uint32_t subdirectoryFlag = 0x80000000u;

// Reads little-endian numbers of a PE image, every offset checked against its size.
class ImageBytes {
  public:
    explicit ImageBytes(std::string bytes) : bytes_(std::move(bytes)) {}

    std::optional<std::uint32_t> number(std::size_t offset, std::size_t size) const {
        if (offset > bytes_.size() || bytes_.size() - offset < size)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = size; i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(bytes_[offset + i]);
        return value;
    }
    std::optional<std::uint32_t> u16(std::size_t offset) const { return number(offset, 2); }
    std::optional<std::uint32_t> u32(std::size_t offset) const { return number(offset, 4); }

    std::vector<std::uint8_t> slice(std::size_t offset, std::size_t size) const {
        if (offset > bytes_.size() || bytes_.size() - offset < size)
            return {};
        return {bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes_.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }

  private:
    std::string bytes_;
};

struct Section {
    std::uint32_t address, size, fileOffset;
};

// The file offset of an address of the loaded image; nothing outside every section's data.
std::optional<std::size_t> fileOffsetOf(const std::vector<Section>& sections, std::uint32_t address) {
    for (const Section& section : sections)
        if (address >= section.address && address - section.address < section.size)
            return std::size_t{section.fileOffset} + (address - section.address);
    return std::nullopt;
}

// The entry of a resource directory (at `directory`, an offset into the resources) whose number
// is `id`; with `id` empty, its first entry of any kind. Gives the entry's data field.
std::optional<std::uint32_t> directoryEntry(const ImageBytes& image, std::size_t resources, std::uint32_t directory,
                                            std::optional<std::uint32_t> id) {
    const std::size_t table = resources + directory;
    const auto named = image.u16(table + 12);
    const auto numbered = image.u16(table + 14);
    if (!named || !numbered)
        return std::nullopt;
    for (std::uint32_t i = 0; i < *named + *numbered; ++i) {
        const std::size_t entry = table + 16 + 8 * std::size_t{i};
        const auto name = image.u32(entry);
        const auto data = image.u32(entry + 4);
        if (!name || !data)
            return std::nullopt;
        if (!id || (i >= *named && *name == *id))
            return data;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> peRcData(const ImageBytes& image, std::uint32_t id) {
    const auto header = image.u32(0x3C);
    if (!image.u16(0) || *image.u16(0) != 0x5A4D || !header || image.u32(*header) != 0x00004550u)
        return {};
    const std::size_t fileHeader = std::size_t{*header} + 4;
    const auto sectionCount = image.u16(fileHeader + 2);
    const auto optionalSize = image.u16(fileHeader + 16);
    const std::size_t optional = fileHeader + 20;
    const auto magic = image.u16(optional);
    if (!sectionCount || !optionalSize || !magic || (*magic != 0x10B && *magic != 0x20B))
        return {};
    const std::size_t directories = optional + (*magic == 0x10B ? 96 : 112);
    const auto directoryCount = image.u32(directories - 4);
    const auto resourceAddress = image.u32(directories + 2 * 8);
    if (!directoryCount || *directoryCount <= 2 || !resourceAddress || *resourceAddress == 0)
        return {};
    std::vector<Section> sections;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        const std::size_t entry = optional + *optionalSize + 40 * i;
        const auto size = image.u32(entry + 16);
        const auto address = image.u32(entry + 12);
        const auto offset = image.u32(entry + 20);
        if (!size || !address || !offset)
            return {};
        sections.push_back({*address, *size, *offset});
    }
    const auto resources = fileOffsetOf(sections, *resourceAddress);
    if (!resources)
        return {};
    // Type, name, then the first language: each level's entry points at the next directory.
    std::optional<std::uint32_t> entry = directoryEntry(image, *resources, 0, rcDataType);
    if (!entry || !(*entry & subdirectoryFlag))
        return {};
    entry = directoryEntry(image, *resources, *entry & ~subdirectoryFlag, id);
    if (!entry || !(*entry & subdirectoryFlag))
        return {};
    entry = directoryEntry(image, *resources, *entry & ~subdirectoryFlag, std::nullopt);
    if (!entry || (*entry & subdirectoryFlag))
        return {};
    const auto dataAddress = image.u32(*resources + *entry);
    const auto dataSize = image.u32(*resources + *entry + 4);
    const auto data = dataAddress ? fileOffsetOf(sections, *dataAddress) : std::nullopt;
    return data && dataSize ? image.slice(*data, *dataSize) : std::vector<std::uint8_t>{};
}

} // namespace

std::vector<std::uint8_t> imageRcData(std::string image, std::uint32_t id) {
    return peRcData(ImageBytes(std::move(image)), id);
}

// Host executables carry no resources, so they never have a built-in settings block.
std::vector<std::uint8_t> loadRcData(std::uint32_t) { return {}; }

// A Windows launcher explained here does: its image is read as the file it is.
std::vector<std::uint8_t> loadRcDataOf(const WideString& executablePath, std::uint32_t id) {
    auto bytes = readFileStart(executablePath, imageLimit);
    if (!bytes)
        return {};
    return imageRcData(std::move(*bytes), id);
}

} // namespace vesk::platform
