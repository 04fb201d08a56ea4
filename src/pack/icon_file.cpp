/*
 * Reads icon files and puts their images in place of an executable's main icon. readIconFile
 * checks the directory and every image range before copying any bytes, then keeps only PNG or DIB
 * images. replaceMainIcon takes the group that comes first in resource order and finds the old
 * icons that only that group uses. It picks free icon numbers before changing the tree, then
 * removes the old group and those icons, adds one RT_ICON per image, and puts a new group
 * directory that names them.
 */
#include "pack/icon_file.h"
#include "pack/failure.h"

#include <algorithm>
#include <set>

namespace vesk::pack {

namespace {

// ICONDIR header: reserved, type and count, two bytes each.
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
// A group entry is two bytes shorter than a file's entry, because a 16-bit icon id takes the place
// of the 32-bit file offset.
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::uint32_t kLastIconNumber = 0xFFFF;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(const Bytes& data) {
    return data.size() >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data.begin());
}

// A DIB starts with a BITMAPINFOHEADER (or a later, larger header of the same kind).
bool isDib(const Bytes& data) {
    // 40, 108 and 124 are the sizes of BITMAPINFOHEADER, BITMAPV4HEADER and BITMAPV5HEADER.
    if (data.size() < 40)
        return false;
    const std::uint32_t headerSize = readU32(data, 0);
    return (headerSize == 40 || headerSize == 108 || headerSize == 124) && headerSize <= data.size();
}

// The RT_ICON numbers that a group directory names.
std::vector<std::uint16_t> iconsOfGroup(const Bytes& group) {
    std::vector<std::uint16_t> ids;
    if (group.size() < kIconDirSize)
        return ids;
    const std::size_t count = readU16(group, 4);
    // A count larger than the data holds stops at the last whole entry. The id sits at offset 12
    // of each 14-byte entry.
    for (std::size_t i = 0; i < count && fits(group.size(), kIconDirSize + i * kGroupEntrySize, kGroupEntrySize); ++i)
        ids.push_back(readU16(group, kIconDirSize + i * kGroupEntrySize + 12));
    return ids;
}

} // namespace

bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error) {
    images.clear();
    // Reserved must be 0 and the type 1, which marks an icon and not a cursor.
    if (file.size() < kIconDirSize || readU16(file, 0) != 0 || readU16(file, 2) != 1)
        return fail(error, "not an icon file (no icon directory header)");
    const std::size_t count = readU16(file, 4);
    if (count == 0)
        return fail(error, "the icon file holds no image");
    if (!fits(file.size(), kIconDirSize, count * kIconDirEntrySize))
        return fail(error, "damaged icon file (its directory is cut short)");

    // Every range is checked before anything is copied. Images that share bytes are refused: with
    // them a small file could name the same megabytes thousands of times. Disjoint ranges inside
    // the file also bound the images' total by the file's own size.
    struct Range {
        std::uint32_t offset, size;
        std::size_t index;
    };
    std::vector<Range> ranges;
    ranges.reserve(count);
    const auto which = [](std::size_t index) { return "image " + std::to_string(index + 1); };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconDirSize + i * kIconDirEntrySize;
        const std::uint32_t size = readU32(file, entry + 8);
        const std::uint32_t offset = readU32(file, entry + 12);
        // An empty image is refused, as is one that runs past the file's end.
        if (size == 0 || !fits(file.size(), offset, size))
            return fail(error, "damaged icon file (" + which(i) + " lies beyond the end of the file)");
        if (offset < kIconDirSize + count * kIconDirEntrySize)
            return fail(error, "damaged icon file (" + which(i) + " overlaps the directory)");
        ranges.push_back({offset, size, i});
    }
    // Once ranges are sorted by offset, any shared bytes show up between neighbours. The 64-bit
    // sum cannot overflow: a range at 100 of size 50 reaches past 140, so it clashes with a range
    // that starts there.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (std::uint64_t{ranges[i - 1].offset} + ranges[i - 1].size > ranges[i].offset) {
            // The two images are named in directory order, whichever sorted first.
            const auto [first, second] = std::minmax(ranges[i - 1].index, ranges[i].index);
            return fail(error, "damaged icon file (" + which(first) + " and " + which(second) + " share bytes)");
        }

    images.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconDirSize + i * kIconDirEntrySize;
        const std::uint32_t size = readU32(file, entry + 8);
        const std::uint32_t offset = readU32(file, entry + 12);
        IconImage image;
        image.width = file[entry];
        image.height = file[entry + 1];
        image.colorCount = file[entry + 2];
        image.planes = readU16(file, entry + 4);
        image.bitCount = readU16(file, entry + 6);
        image.data.assign(file.data() + offset, file.data() + offset + size);
        // On failure the list is cleared, so the caller never gets part of the images.
        if (!isPng(image.data) && !isDib(image.data)) {
            images.clear();
            return fail(error, "damaged icon file (" + which(i) + " is neither a PNG nor a bitmap)");
        }
        images.push_back(std::move(image));
    }
    return true;
}

bool replaceMainIcon(ResourceTree& tree, const std::vector<IconImage>& images, std::string& error) {
    const ResourceName groupType{resource_type::groupIcon, {}};
    const ResourceName iconType{resource_type::icon, {}};

    // The main icon is the group that comes first in the directory's order.
    const Resource* mainGroup = nullptr;
    // Least name by resourceNameLess, with ties going to the lower language.
    for (const Resource& resource : tree.resources)
        if (resource.type == groupType &&
            (!mainGroup || resourceNameLess(resource.name, mainGroup->name) ||
             (resource.name == mainGroup->name && resource.language < mainGroup->language)))
            mainGroup = &resource;
    // Without any group, the new one gets the numeric name 1 and language 0.
    ResourceName groupName{1, {}};
    std::uint16_t language = 0;
    std::set<std::uint16_t> dropped; // the old group's icons that no other group uses
    if (mainGroup) {
        groupName = mainGroup->name;
        language = mainGroup->language;
        std::set<std::uint16_t> stillUsed;
        for (const Resource& resource : tree.resources)
            if (resource.type == groupType && &resource != mainGroup)
                for (std::uint16_t id : iconsOfGroup(resource.data))
                    stillUsed.insert(id);
        // An icon is dropped only when no other group names it, so icons that other groups share
        // stay.
        for (std::uint16_t id : iconsOfGroup(mainGroup->data))
            if (stillUsed.count(id) == 0)
                dropped.insert(id);
    }

    // Numbers for the new icons, found before anything changes: icon numbers run from 1 to 65535.
    std::set<std::uint16_t> taken;
    // The dropped numbers are not taken, so new icons may reuse them. Text-named icons take no
    // number.
    for (const Resource& resource : tree.resources)
        if (resource.type == iconType && !resource.name.isText() && dropped.count(resource.name.id) == 0)
            taken.insert(resource.name.id);
    std::vector<std::uint16_t> numbers;
    numbers.reserve(images.size());
    std::uint32_t next = 1;
    // next moves past each number it gives out. Example: taken {1, 2, 4} and three images give 3,
    // 5 and 6.
    for (std::size_t i = 0; i < images.size(); ++i, ++next) {
        while (next <= kLastIconNumber && taken.count(static_cast<std::uint16_t>(next)) != 0)
            ++next;
        // The failure comes before the tree is changed, so it stays as it was.
        if (next > kLastIconNumber)
            return fail(error, "the launcher has no free icon numbers left for the icon file's " +
                                   std::to_string(images.size()) + " images (icons are numbered 1 to 65535, and " +
                                   std::to_string(taken.size()) + " are in use)");
        numbers.push_back(static_cast<std::uint16_t>(next));
    }

    // One pass each, so that thousands of icons cost no more than reading them.
    if (mainGroup) {
        const ResourceName name = groupName;
        // A single remove_if pass removes the old group, in its own language only, together with
        // every dropped icon.
        tree.resources.erase(
            std::remove_if(tree.resources.begin(), tree.resources.end(),
                           [&](const Resource& r) {
                               return (r.type == groupType && r.name == name && r.language == language) ||
                                      (r.type == iconType && !r.name.isText() && dropped.count(r.name.id) != 0);
                           }),
            tree.resources.end());
    }
    Bytes group;
    appendU16(group, 0);
    appendU16(group, 1);
    // Each image needs its own number no higher than 65535, so the count fits in 16 bits.
    appendU16(group, static_cast<std::uint16_t>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        group.push_back(image.width);
        group.push_back(image.height);
        group.push_back(image.colorCount);
        // The reserved byte of a group entry.
        group.push_back(0);
        appendU16(group, image.planes);
        appendU16(group, image.bitCount);
        appendU32(group, static_cast<std::uint32_t>(image.data.size()));
        // The icon's resource number stands where a file entry holds the image offset.
        appendU16(group, numbers[i]);
        // A free number: no entry of any language has it, so the icon is simply added.
        tree.resources.push_back({iconType, {numbers[i], {}}, language, 0, image.data});
    }
    // The new group keeps the old main group's name and language.
    tree.put({groupType, groupName, language, 0, std::move(group)});
    return true;
}

} // namespace vesk::pack
