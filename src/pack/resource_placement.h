// Where a rewrite puts an image's resources: chosen from the image's layout while nothing has
// changed, then applied.
#pragma once

#include "pack/pe_image.h"

#include <string>

namespace vesk::pack {

struct ResourcePlacement {
    enum class Kind {
        inPlace,           // the resource section comes last: rewritten where it lies
        beforeRelocations, // rewritten where it lies; the base relocations' section, the last, moves behind it
        newSection,        // a new last section; the old resources stay as they were
    };
    Kind kind = Kind::inPlace;
    std::size_t section = 0;           // the section table entry the resources take
    std::uint32_t rva = 0;             // where they are mapped
    std::size_t rawOffset = 0;         // where their raw data begins in the file
    std::uint32_t replacedRawSize = 0; // the raw data of the section they replace
    std::size_t relocationSection = 0; // beforeRelocations: the entry of the section that moves
};

// False with the reason when the image's resources cannot be rewritten at all: it is signed, it
// carries data after its sections, or it has no resource section.
bool resourcesRewritable(const PeImage& image, std::string& error);

// The placement for a rewritable image. In place (or before the relocations, which then move)
// only when no other table of the image lies in the bytes that change; otherwise a new section,
// whose header needs spare zero bytes after the section table: without them, false with the reason.
bool chooseResourcePlacement(const Bytes& file, const PeImage& image, ResourcePlacement& placement, std::string& error);

// Writes `resources` (the section serializeResourceTree() laid out for `placement.rva`) where the
// placement says, moves the relocations, and updates the section table, SizeOfImage,
// SizeOfInitializedData and the resource and relocation directory entries. False, with `file`
// unchanged, when the image would outgrow 32-bit offsets.
bool applyResourcePlacement(Bytes& file, const PeImage& image, const ResourcePlacement& placement,
                            const Bytes& resources, std::string& error);

} // namespace vesk::pack
