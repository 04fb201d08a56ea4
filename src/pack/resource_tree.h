// The resources of a PE image as a flat list of (type, name, language) entries: read from the
// image's resource directory, changed, and laid out again as a resource section.
#pragma once

#include "pack/bytes.h"
#include "pack/pe_image.h"

#include <string>

namespace vesk::pack {

namespace resource_type {
inline constexpr std::uint16_t icon = 3;
inline constexpr std::uint16_t string = 6;
inline constexpr std::uint16_t rcdata = 10;
inline constexpr std::uint16_t groupIcon = 14;
inline constexpr std::uint16_t version = 16;
} // namespace resource_type

// A type or a name: a number, or (when `text` is not empty) a string.
struct ResourceName {
    std::uint16_t id = 0;
    std::u16string text;

    bool isText() const { return !text.empty(); }
    bool operator==(const ResourceName& other) const { return id == other.id && text == other.text; }
    bool operator!=(const ResourceName& other) const { return !(*this == other); }
};

// Windows looks names up by binary search: strings first, ordered without regard to ASCII case
// (a shorter name before a longer one it begins), then numbers ascending.
bool resourceNameLess(const ResourceName& a, const ResourceName& b);

// Text for reports: the number, or the string in quotes.
std::string describeResourceName(const ResourceName& name);

struct Resource {
    ResourceName type;
    ResourceName name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    Bytes data;
};

struct ResourceTree {
    std::vector<Resource> resources;

    const Resource* find(const ResourceName& type, const ResourceName& name, std::uint16_t language) const;
    // Replaces the entry of the same type, name and language, or adds one.
    void put(Resource resource);
    // Removes every entry of that type and name; gives how many there were.
    std::size_t remove(const ResourceName& type, const ResourceName& name);
};

// The image's resources; false with a message when the directory is missing or damaged, or asks
// for more work than its size can justify (tables shared or overlapping, names and data shared
// beyond a few times the file's size).
bool readResourceTree(const Bytes& file, const PeImage& image, ResourceTree& tree, std::string& error);

// A resource section for the tree, to be mapped at `sectionRva`: directory tables, data entries,
// name strings, then the data, each item aligned.
Bytes serializeResourceTree(const ResourceTree& tree, std::uint32_t sectionRva);

// Puts the tree into the image so that it stays valid: chooses where the resources go (in place,
// before the relocations, which move behind them, or in a new last section: resource_placement.h),
// lays them out for that address and applies the choice. Refuses a signed image, one with data
// after its sections, one without a resource section, more resources than readResourceTree()
// accepts, an image that needs a new section when its headers have no spare bytes for its entry
// (40 zero bytes after the section table, before any section's data) or it has 96 sections
// already, and one that would outgrow 32-bit offsets; a refusal leaves `file` unchanged. The
// checksum is left to updatePeChecksum().
bool writeResourceTree(Bytes& file, const ResourceTree& tree, std::string& error);

} // namespace vesk::pack
