/*
 * Decides where a PE image's rewritten resources go, then writes them there.
 * chooseResourcePlacement looks at the unchanged image and first tries to rewrite the resource
 * section where it lies. That works when the section comes last, or when only a base-relocation
 * section follows it and can move behind the new resources. Failing that, it tries a new last
 * section whose header fits in zero bytes after the section table. applyResourcePlacement takes
 * that placement and the serialized resources, works out every new header value in layOut before
 * touching the file, then cuts the file at the placement's raw offset, appends resources, padding
 * and any moved relocations, and writes the headers. The placement holds offsets and section
 * indexes, so it must be applied to the same file and image it was chosen from.
 */
#include "pack/resource_placement.h"
#include "pack/failure.h"

#include <algorithm>

namespace vesk::pack {

namespace {

// An open upper bound for Span. A span of {kNoEnd, kNoEnd} overlaps no 32-bit range, which
// placeInNewSection uses to test file bytes only.
constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
// Older Windows (XP) loads no image with more sections.
constexpr std::size_t kMaximumSections = 96;
// The PE section-characteristics flags for initialized data and readable memory, given to a new
// resource section.
constexpr std::uint32_t kInitializedReadOnlyData = 0x40000040;

// A half-open range [from, to). Writing `{start}` leaves `to` at kNoEnd, so it means "from start
// to the end".
struct Span {
    std::uint64_t from = 0;
    std::uint64_t to = kNoEnd;

    // A zero-length table never overlaps. For example, span {0x6000} against a table at 0x7010 of
    // size 0x20 gives 0x7010 < kNoEnd and 0x6000 < 0x7030, so it overlaps.
    bool overlaps(std::uint64_t start, std::uint64_t length) const {
        return length != 0 && start < to && from < start + length;
    }
};

// The first table whose bytes lie in `memory` or in `fileBytes`, leaving out the base relocations
// when the writer moves them.
const ImageTable* tableWithin(const std::vector<ImageTable>& tables, Span memory, Span fileBytes,
                              bool relocationsMove) {
    // Returns the first match in the order imageTables listed them; callers only use it as a
    // yes/no or for an error message.
    for (const ImageTable& table : tables) {
        if (relocationsMove && table.directory == kBaseRelocationDirectory)
            continue;
        // An RVA of 0 means the table is not mapped, and an empty fileOffset means it has no file
        // bytes, so each side is checked only when present.
        if ((table.rva != 0 && memory.overlaps(table.rva, table.size)) ||
            (table.fileOffset && fileBytes.overlaps(*table.fileOffset, table.size)))
            return &table;
    }
    return nullptr;
}

// Pointer arithmetic: `section` must be an element of image.sections itself, not a copy.
std::size_t indexOf(const PeImage& image, const SectionHeader& section) {
    return static_cast<std::size_t>(&section - image.sections.data());
}

// The last section, when it holds the base relocations and follows the resource section directly
// in memory and in the file, with no other section after the resources; null otherwise.
const SectionHeader* movableRelocations(const PeImage& image, const SectionHeader& resources) {
    // The resources must be the second-to-last entry in the section table.
    if (image.sections.size() < 2 || &image.sections[image.sections.size() - 2] != &resources)
        return nullptr;
    const SectionHeader& last = image.sections.back();
    const DataDirectory relocations = image.directory(kBaseRelocationDirectory);
    // The relocation directory must start exactly at the last section's start and fit in its
    // virtual size, and the section must have raw data to copy.
    const bool holdsRelocations = relocations.size != 0 && relocations.rva == last.virtualAddress &&
                                  relocations.size <= last.virtualSize && last.sizeOfRawData != 0;
    // Any third section mapped at or above the resources, or whose raw data reaches past the
    // resources' file start, would be overwritten or moved, so it rules this layout out.
    for (const SectionHeader& section : image.sections)
        if (&section != &last && &section != &resources &&
            (section.virtualAddress >= resources.virtualAddress ||
             (section.sizeOfRawData != 0 &&
              section.pointerToRawData + std::uint64_t{section.sizeOfRawData} > resources.pointerToRawData)))
            return nullptr;
    // With resources at file 0x6000 with raw size 0x1000, the relocations must start at 0x7000 and
    // end exactly at imageEnd, with no gap or trailing data.
    const bool adjacent =
        resources.sizeOfRawData != 0 &&
        resources.pointerToRawData + std::uint64_t{resources.sizeOfRawData} == last.pointerToRawData &&
        last.pointerToRawData + std::size_t{last.sizeOfRawData} == image.imageEnd;
    return holdsRelocations && adjacent ? &last : nullptr;
}

// True when the resource section is the image's last, in memory and in the file.
bool resourcesComeLast(const PeImage& image, const SectionHeader& resources, std::uint32_t directoryRva) {
    const SectionHeader& last = image.sections.back();
    // The resource directory must begin at the section's start, so that rewriting from the
    // section's start leaves no old bytes ahead of the new root table.
    if (&resources != &last || last.virtualAddress != directoryRva || last.sizeOfRawData == 0 ||
        last.pointerToRawData + std::size_t{last.sizeOfRawData} != image.imageEnd)
        return false;
    // No other section's raw data may run past the resources' file start, because the file is cut
    // there.
    for (const SectionHeader& section : image.sections)
        if (&section != &last && section.sizeOfRawData != 0 &&
            section.pointerToRawData + std::uint64_t{section.sizeOfRawData} > last.pointerToRawData)
            return false;
    return true;
}

// The resources are rewritten where they lie when they come last, and the base relocations the
// linker puts after them follow them: nothing but their directory entry refers to where they lie
// (they hold the addresses of other sections' pages). Both change every byte from the resource
// section on, so only when no other table of the image lies there (merged sections).
bool placeInPlace(const PeImage& image, const SectionHeader& resources, const std::vector<ImageTable>& tables,
                  ResourcePlacement& placement) {
    // Moving the relocations is only considered when the resource directory sits at the start of
    // its section.
    const std::uint32_t directoryRva = image.directory(kResourceDirectory).rva;
    const SectionHeader* relocations =
        resources.virtualAddress == directoryRva ? movableRelocations(image, resources) : nullptr;
    // The spans run from the resource section's start to the end of memory and of the file.
    // Everything there is rewritten, so any other table there refuses the placement. The
    // relocation table is ignored when it moves with its section.
    if ((!relocations && !resourcesComeLast(image, resources, directoryRva)) ||
        tableWithin(tables, {resources.virtualAddress}, {resources.pointerToRawData}, relocations != nullptr))
        return false;
    // relocationSection stays 0 for inPlace and is only read for beforeRelocations.
    // replacedRawSize lets writeHeaders take the old raw size out of SizeOfInitializedData.
    placement.kind = relocations ? ResourcePlacement::Kind::beforeRelocations : ResourcePlacement::Kind::inPlace;
    placement.section = indexOf(image, resources);
    placement.rva = resources.virtualAddress;
    placement.rawOffset = resources.pointerToRawData;
    placement.replacedRawSize = resources.sizeOfRawData;
    placement.relocationSection = relocations ? indexOf(image, *relocations) : 0;
    return true;
}

// A new last section, its header in the spare bytes after the section table: true when those
// bytes are free (zero, before any section's data, no table of the image among them).
bool placeInNewSection(const Bytes& file, const PeImage& image, const std::vector<ImageTable>& tables,
                       ResourcePlacement& placement) {
    // The file offset where one more section-header entry would go.
    const std::size_t slot = image.sectionHeaderOffset(image.sections.size());
    // firstData is the lowest file offset that headers may not reach: SizeOfHeaders, lowered to
    // the earliest section raw data.
    std::size_t firstData = image.sizeOfHeaders;
    for (const SectionHeader& section : image.sections)
        if (section.sizeOfRawData != 0)
            firstData = std::min<std::size_t>(firstData, section.pointerToRawData);
    // Refused when the new header would run into section data, when the table is at its entry
    // limit, when an image table lies in those bytes, or when they are not all zero.
    if (slot + kSectionHeaderSize > firstData || image.sections.size() >= kMaximumSections ||
        tableWithin(tables, {kNoEnd, kNoEnd}, {slot, slot + kSectionHeaderSize}, false) ||
        std::any_of(file.begin() + static_cast<std::ptrdiff_t>(slot),
                    file.begin() + static_cast<std::ptrdiff_t>(slot + kSectionHeaderSize),
                    [](std::uint8_t b) { return b != 0; }))
        return false;
    // The highest end of any section in memory, using the larger of virtual and raw size. For
    // example, a last section at 0x8000 with virtualSize 0x1234 gives end 0x9234, which aligns to
    // RVA 0xA000 at section alignment 0x1000.
    std::uint64_t end = 0;
    for (const SectionHeader& section : image.sections)
        end = std::max<std::uint64_t>(end, section.virtualAddress +
                                               std::uint64_t{std::max(section.virtualSize, section.sizeOfRawData)});
    // Reset so replacedRawSize is 0: the old resources stay and still count toward
    // SizeOfInitializedData.
    placement = ResourcePlacement{};
    placement.kind = ResourcePlacement::Kind::newSection;
    placement.section = image.sections.size();
    placement.rva = static_cast<std::uint32_t>(alignUp(end, image.sectionAlignment));
    // Raw data starts at imageEnd rounded up to file alignment. The gap is zero-filled when the
    // file is resized.
    placement.rawOffset = static_cast<std::size_t>(alignUp(image.imageEnd, image.fileAlignment));
    return true;
}

// Null when the resource directory has no RVA or sectionAt finds no section for it.
const SectionHeader* resourceSection(const PeImage& image) {
    const DataDirectory directory = image.directory(kResourceDirectory);
    return directory.rva == 0 ? nullptr : image.sectionAt(directory.rva);
}

// The headers' new values: the resources' section entry, the relocations' when they move, and
// SizeOfImage.
struct NewLayout {
    SectionHeader resources;
    SectionHeader relocations;
    std::uint64_t imageSize = 0;
};

// False when the image would outgrow 32-bit offsets.
bool layOut(const PeImage& image, const ResourcePlacement& placement, std::size_t resourcesSize, NewLayout& layout,
            std::string& error) {
    // A new section starts from a default header with only a name and flags set. Otherwise the
    // existing entry is copied so its name and flags are kept.
    SectionHeader& section = layout.resources;
    if (placement.kind == ResourcePlacement::Kind::newSection) {
        section.name = ".rsrc";
        section.characteristics = kInitializedReadOnlyData;
    } else {
        section = image.sections[placement.section];
    }
    // For example, 0x1234 bytes at file alignment 0x200 give rawSize 0x1400. At RVA 0x6000 with
    // section alignment 0x1000, resourcesEnd is 0x8000.
    const std::uint64_t rawSize = alignUp(resourcesSize, image.fileAlignment);
    const std::uint64_t resourcesEnd = alignUp(std::uint64_t{placement.rva} + resourcesSize, image.sectionAlignment);
    std::uint64_t fileEnd = placement.rawOffset + rawSize;
    layout.imageSize = resourcesEnd;
    // The relocations go at the first aligned RVA and the file offset after the padded resources,
    // and SizeOfImage grows to cover them.
    if (placement.kind == ResourcePlacement::Kind::beforeRelocations) {
        // The relocations, unchanged, behind the new resources.
        SectionHeader& relocations = layout.relocations = image.sections[placement.relocationSection];
        relocations.virtualAddress = static_cast<std::uint32_t>(resourcesEnd);
        relocations.pointerToRawData = static_cast<std::uint32_t>(fileEnd);
        layout.imageSize = alignUp(resourcesEnd + std::max(relocations.virtualSize, relocations.sizeOfRawData),
                                   image.sectionAlignment);
        fileEnd += relocations.sizeOfRawData;
    }
    // Checked after every size is known but before anything is written, so a refusal leaves the
    // file untouched.
    if (fileEnd > 0xFFFFFFFFull || layout.imageSize > 0xFFFFFFFFull)
        return fail(error, "the resources would make the image too large");
    // VirtualSize is the exact serialized size, while SizeOfRawData is padded to file alignment.
    section.virtualSize = static_cast<std::uint32_t>(resourcesSize);
    section.virtualAddress = placement.rva;
    section.sizeOfRawData = static_cast<std::uint32_t>(rawSize);
    section.pointerToRawData = static_cast<std::uint32_t>(placement.rawOffset);
    return true;
}

// A copy of a section's raw data. It must be taken before the file is cut at the placement's
// offset, which discards it.
Bytes rawData(const Bytes& file, const SectionHeader& section) {
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(section.pointerToRawData);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(section.sizeOfRawData));
}

// For a new section, the header goes into the spare slot and NumberOfSections rises by one; an
// existing entry goes through setSectionPlacement.
void writeHeaders(Bytes& file, const PeImage& image, const ResourcePlacement& placement, const NewLayout& layout) {
    PeHeaderWriter headers(file, image);
    if (placement.kind == ResourcePlacement::Kind::newSection) {
        headers.setSectionHeader(placement.section, layout.resources);
        headers.setSectionCount(static_cast<std::uint16_t>(image.sections.size() + 1));
    } else {
        headers.setSectionPlacement(placement.section, layout.resources);
    }
    if (placement.kind == ResourcePlacement::Kind::beforeRelocations) {
        const DataDirectory directory = image.directory(kBaseRelocationDirectory);
        // The relocation directory keeps its offset within its section. For example, directory
        // 0x7010 in a section at 0x7000 moved to 0x9000 becomes 0x9010, with its size unchanged.
        const std::uint32_t offset = directory.rva - image.sections[placement.relocationSection].virtualAddress;
        headers.setSectionPlacement(placement.relocationSection, layout.relocations);
        headers.setDirectory(kBaseRelocationDirectory, {layout.relocations.virtualAddress + offset, directory.size});
    }
    headers.setSizeOfImage(static_cast<std::uint32_t>(layout.imageSize));
    // For example, 0x5000 - 0x1000 replaced + 0x1400 new gives 0x5400. A new section replaces 0,
    // so the total only grows.
    headers.setSizeOfInitializedData(image.sizeOfInitializedData - placement.replacedRawSize +
                                     layout.resources.sizeOfRawData);
    // The directory's size is the unpadded section size, as in VirtualSize.
    headers.setDirectory(kResourceDirectory, {placement.rva, layout.resources.virtualSize});
}

} // namespace

// A caller's first gate. Any certificate directory entry counts as signed, and any bytes after the
// last section count as an overlay, because both would be lost or invalidated by the rewrite.
bool resourcesRewritable(const PeImage& image, std::string& error) {
    const DataDirectory certificates = image.directory(kCertificateDirectory);
    if (certificates.rva != 0 || certificates.size != 0)
        return fail(error, "the image is signed: build from the unsigned launcher and sign after build");
    if (image.overlaySize() != 0)
        return fail(error, "the image carries " + std::to_string(image.overlaySize()) +
                               " bytes after its sections (an embedded jar?): build from the plain launcher");
    if (!resourceSection(image))
        return fail(error, "the image has no resource section");
    return true;
}

bool chooseResourcePlacement(const Bytes& file, const PeImage& image, ResourcePlacement& placement,
                             std::string& error) {
    // Checked again because the placement may be chosen without a call to resourcesRewritable
    // first.
    const SectionHeader* found = resourceSection(image);
    if (!found)
        return fail(error, "the image has no resource section");
    const SectionHeader& resources = *found;
    const std::vector<ImageTable> tables = imageTables(file, image);
    // In place is preferred; a new section is tried only when that fails, and both leave
    // `placement` untouched on failure.
    if (placeInPlace(image, resources, tables, placement) || placeInNewSection(file, image, tables, placement))
        return true;
    // Only for the message: it looks for a table over the resource section's full extent, to name
    // what blocked rewriting in place.
    const ImageTable* among = tableWithin(
        tables,
        {resources.virtualAddress,
         resources.virtualAddress + std::uint64_t{std::max(resources.virtualSize, resources.sizeOfRawData)}},
        {resources.pointerToRawData, resources.pointerToRawData + std::uint64_t{resources.sizeOfRawData}}, false);
    return fail(error, among ? "the image keeps " + among->what +
                                   " among the resources, and its headers have no room for a new resource section"
                             : std::string("the image's headers have no room for another section"));
}

bool applyResourcePlacement(Bytes& file, const PeImage& image, const ResourcePlacement& placement,
                            const Bytes& resources, std::string& error) {
    // layOut runs first and only fills `layout`, so its refusal changes nothing.
    NewLayout layout;
    if (!layOut(image, placement, resources.size(), layout, error))
        return false;
    // Nothing is changed before this point, so a refusal leaves the image as it was.
    const Bytes relocationBytes = placement.kind == ResourcePlacement::Kind::beforeRelocations
                                      ? rawData(file, image.sections[placement.relocationSection])
                                      : Bytes{};
    // For in-place placements, this drops the old resources and relocations. For a new section it
    // zero-pads from imageEnd up to the aligned offset.
    file.resize(placement.rawOffset, 0);
    file.insert(file.end(), resources.begin(), resources.end());
    // Pads the resources with zeros to their aligned raw size, so the relocations land at layOut's
    // fileEnd.
    file.resize(placement.rawOffset + layout.resources.sizeOfRawData, 0);
    file.insert(file.end(), relocationBytes.begin(), relocationBytes.end());
    // Headers come last. Their bytes lie before rawOffset, so the resizing left them intact.
    writeHeaders(file, image, placement, layout);
    return true;
}

} // namespace vesk::pack
