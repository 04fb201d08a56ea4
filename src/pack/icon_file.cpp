#include "pack/icon_file.h"
#include "pack/failure.h"

#include <algorithm>
#include <set>

namespace vesk::pack {

namespace {

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(const Bytes& data) {
    return data.size() >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data.begin());
}

// A DIB starts with a BITMAPINFOHEADER (or a later, larger header of the same kind).
bool isDib(const Bytes& data) {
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
    for (std::size_t i = 0; i < count && fits(group.size(), kIconDirSize + i * kGroupEntrySize, kGroupEntrySize); ++i)
        ids.push_back(readU16(group, kIconDirSize + i * kGroupEntrySize + 12));
    return ids;
}

} // namespace

bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error) {
    images.clear();
    if (file.size() < kIconDirSize || readU16(file, 0) != 0 || readU16(file, 2) != 1)
        return fail(error, "not an icon file (no icon directory header)");
    const std::size_t count = readU16(file, 4);
    if (count == 0)
        return fail(error, "the icon file holds no image");
    if (!fits(file.size(), kIconDirSize, count * kIconDirEntrySize))
        return fail(error, "damaged icon file (its directory is cut short)");
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconDirSize + i * kIconDirEntrySize;
        const std::uint32_t size = readU32(file, entry + 8);
        const std::uint32_t offset = readU32(file, entry + 12);
        const std::string which = "image " + std::to_string(i + 1);
        if (size == 0 || !fits(file.size(), offset, size))
            return fail(error, "damaged icon file (" + which + " lies beyond the end of the file)");
        if (offset < kIconDirSize + count * kIconDirEntrySize)
            return fail(error, "damaged icon file (" + which + " overlaps the directory)");
        IconImage image;
        image.width = file[entry];
        image.height = file[entry + 1];
        image.colorCount = file[entry + 2];
        image.planes = readU16(file, entry + 4);
        image.bitCount = readU16(file, entry + 6);
        image.data.assign(file.begin() + offset, file.begin() + offset + size);
        if (!isPng(image.data) && !isDib(image.data))
            return fail(error, "damaged icon file (" + which + " is neither a PNG nor a bitmap)");
        images.push_back(std::move(image));
    }
    return true;
}

void replaceMainIcon(ResourceTree& tree, const std::vector<IconImage>& images) {
    const ResourceName groupType{resource_type::groupIcon, {}};
    const ResourceName iconType{resource_type::icon, {}};

    // The main icon is the group that comes first in the directory's order.
    const Resource* mainGroup = nullptr;
    for (const Resource& resource : tree.resources)
        if (resource.type == groupType &&
            (!mainGroup || resourceNameLess(resource.name, mainGroup->name) ||
             (resource.name == mainGroup->name && resource.language < mainGroup->language)))
            mainGroup = &resource;
    ResourceName groupName{1, {}};
    std::uint16_t language = 0;
    if (mainGroup) {
        groupName = mainGroup->name;
        language = mainGroup->language;
        std::set<std::uint16_t> stillUsed;
        for (const Resource& resource : tree.resources)
            if (resource.type == groupType && &resource != mainGroup)
                for (std::uint16_t id : iconsOfGroup(resource.data))
                    stillUsed.insert(id);
        for (std::uint16_t id : iconsOfGroup(mainGroup->data))
            if (stillUsed.count(id) == 0)
                tree.remove(iconType, {id, {}});
        const ResourceName name = groupName;
        tree.resources.erase(std::remove_if(tree.resources.begin(), tree.resources.end(),
                                            [&](const Resource& r) {
                                                return r.type == groupType && r.name == name && r.language == language;
                                            }),
                             tree.resources.end());
    }

    std::set<std::uint16_t> taken;
    for (const Resource& resource : tree.resources)
        if (resource.type == iconType && !resource.name.isText())
            taken.insert(resource.name.id);
    Bytes group;
    appendU16(group, 0);
    appendU16(group, 1);
    appendU16(group, static_cast<std::uint16_t>(images.size()));
    std::uint16_t next = 1;
    for (const IconImage& image : images) {
        while (taken.count(next) != 0)
            ++next;
        taken.insert(next);
        group.push_back(image.width);
        group.push_back(image.height);
        group.push_back(image.colorCount);
        group.push_back(0);
        appendU16(group, image.planes);
        appendU16(group, image.bitCount);
        appendU32(group, static_cast<std::uint32_t>(image.data.size()));
        appendU16(group, next);
        tree.put({iconType, {next, {}}, language, 0, image.data});
    }
    tree.put({groupType, groupName, language, 0, std::move(group)});
}

} // namespace vesk::pack
