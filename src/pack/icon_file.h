// Icon files (.ico) and the launcher's main icon group.
#pragma once

#include "pack/resource_tree.h"

#include <string>

namespace vesk::pack {

struct IconImage {
    std::uint8_t width = 0; // 0 means 256
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    Bytes data; // a PNG stream or a DIB (header, colours, XOR and AND masks)
};

// Every image of an .ico file; false with a message when the file is damaged or cut short, or when
// two images share bytes.
bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error);

// Makes the images the launcher's main icon: each becomes an RT_ICON, and a new RT_GROUP_ICON
// takes the place (name and language) of the first icon group. RT_ICON entries of the old group
// that no other group uses are dropped. False with a message, the tree unchanged, when the free icon
// numbers (1 to 65535) are too few for the images.
bool replaceMainIcon(ResourceTree& tree, const std::vector<IconImage>& images, std::string& error);

} // namespace vesk::pack
