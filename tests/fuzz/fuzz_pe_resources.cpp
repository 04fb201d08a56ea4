// The packaging tool's readers of outside files: the PE image and its resource directory, icon
// files and version resources, and the resource writer.
//
// The input is an image, or an image followed by an icon file and that file's length (four bytes,
// little-endian): then the main icon is replaced by the images the .ico reader made of it.
//
// Beyond not crashing:
// - the resource and icon readers allocate at most a fixed multiple of their input (a hostile file
//   must not cost memory out of proportion to its size; the allocations are counted through the
//   sanitizer's allocation hooks), and the work they do is bounded too (run with -timeout);
// - whatever the reader accepts survives the writer: resources written back read back the same;
// - the writer changes nothing but the resources: every other section, every table the loader finds
//   by address and every header field it does not own keep their bytes (the relocations may move
//   but not change), and a refusal leaves the image untouched.
#include "pack/icon_file.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/version_info.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk::pack;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Bytes allocated while a reader runs, against a limit proportional to its input: the reader is
// stopped as it oversteps it, not after it has taken all the memory there is. The hooks are
// process-wide, so this is the harness's one piece of global state; libFuzzer runs the inputs on
// one thread.
std::size_t allocatedBytes = 0;
std::size_t allocationLimit = 0;
bool metering = false;

void countAllocation(const volatile void*, std::size_t size) {
    if (metering && (allocatedBytes += size) > allocationLimit)
        __builtin_trap();
}
void ignoreFree(const volatile void*) {}

// Runs `read`, which may allocate no more than a fixed multiple of the input's size.
template <typename Read> bool metered(std::size_t inputSize, Read read) {
    allocatedBytes = 0;
    allocationLimit = 64 * inputSize + 64 * 1024;
    metering = true;
    const bool accepted = read();
    metering = false;
    return accepted;
}

void versionRoundTrip(const Bytes& data) {
    VersionBlock root;
    std::string error;
    if (!parseVersionInfo(data, root, error))
        return;
    VersionSummary summary;
    require(summarizeVersionInfo(root, summary, error));
    VersionChanges changes;
    changes.fileVersion = VersionNumber{1, 2, 3, 4};
    changes.strings = {{u"CompanyName", u"Acme"}};
    require(applyVersionChanges(root, changes, error));
    const Bytes written = serializeVersionInfo(root);
    if (written.size() > 0xFFFF)
        return; // the writer of the image refuses these
    VersionBlock again;
    require(parseVersionInfo(written, again, error));
    require(serializeVersionInfo(again) == written);
}

// `length` bytes at `rva`, as the loader would find them, in both images.
void requireSameBytes(const Bytes& before, const PeImage& was, std::uint32_t wasRva, const Bytes& after,
                      const PeImage& now, std::uint32_t nowRva, std::uint32_t length) {
    const std::optional<std::size_t> from = was.fileOffsetOf(wasRva, length);
    if (!from)
        return; // not in a section's file bytes: the headers are compared on their own
    const std::optional<std::size_t> to = now.fileOffsetOf(nowRva, length);
    require(to.has_value() && std::equal(before.begin() + static_cast<std::ptrdiff_t>(*from),
                                         before.begin() + static_cast<std::ptrdiff_t>(*from + length),
                                         after.begin() + static_cast<std::ptrdiff_t>(*to)));
}

void requireOnlyResourcesChanged(const Bytes& before, const Bytes& after) {
    PeImage was, now;
    std::string error;
    require(readPeImage(before, was, error) && readPeImage(after, now, error));
    require(now.sizeOfHeaders == was.sizeOfHeaders && now.sections.size() >= was.sections.size() &&
            now.sections.size() <= was.sections.size() + 1);
    const DataDirectory resources = was.directory(kResourceDirectory);
    const DataDirectory relocations = was.directory(kBaseRelocationDirectory);
    const SectionHeader* resourceSection = was.sectionAt(resources.rva);
    const SectionHeader* relocationSection = relocations.size != 0 ? was.sectionAt(relocations.rva) : nullptr;

    // The headers, but for the fields the writer owns.
    std::vector<bool> owned(was.sizeOfHeaders, false);
    const auto own = [&](std::size_t at, std::size_t length) {
        for (std::size_t i = at; i < at + length && i < owned.size(); ++i)
            owned[i] = true;
    };
    const std::size_t opt = was.optionalHeaderOffset;
    own(opt + kCheckSumField, 4);
    own(opt + kSizeOfImageField, 4);
    own(opt + kSizeOfInitializedDataField, 4);
    own(opt - 20 + 2, 2); // the number of sections
    own(was.dataDirectoryOffset + kResourceDirectory * 8, 8);
    own(was.dataDirectoryOffset + kBaseRelocationDirectory * 8, 8);
    for (const SectionHeader& section : was.sections)
        if (&section == resourceSection || &section == relocationSection)
            own(section.headerOffset + 8, 16); // its sizes and addresses
    if (now.sections.size() > was.sections.size()) {
        const std::size_t slot = was.sectionTableOffset + was.sections.size() * kSectionHeaderSize;
        for (std::size_t i = slot; i < slot + kSectionHeaderSize; ++i)
            require(before[i] == 0); // the new section's header took only spare bytes
        own(slot, kSectionHeaderSize);
    }
    for (std::size_t i = 0; i < was.sizeOfHeaders; ++i)
        require(owned[i] || before[i] == after[i]);

    // Every other section's bytes, where they were.
    for (const SectionHeader& section : was.sections)
        if (&section != resourceSection && &section != relocationSection && section.sizeOfRawData != 0)
            require(fits(after.size(), section.pointerToRawData, section.sizeOfRawData) &&
                    std::equal(before.begin() + section.pointerToRawData,
                               before.begin() + section.pointerToRawData + section.sizeOfRawData,
                               after.begin() + section.pointerToRawData));

    // Every table the loader finds by address, even inside the resource or relocation section.
    for (std::size_t index = 0; index < was.directories.size(); ++index) {
        const DataDirectory& table = was.directories[index];
        if (index != kResourceDirectory && index != kBaseRelocationDirectory && index != kCertificateDirectory &&
            table.size != 0)
            requireSameBytes(before, was, table.rva, after, now, table.rva, table.size);
    }
    const std::uint32_t entryPoint = readU32(before, opt + kEntryPointField);
    if (entryPoint != 0)
        requireSameBytes(before, was, entryPoint, after, now, entryPoint, 1);
    if (relocations.size != 0) {
        require(now.directory(kBaseRelocationDirectory).size == relocations.size);
        requireSameBytes(before, was, relocations.rva, after, now, now.directory(kBaseRelocationDirectory).rva,
                         relocations.size);
    }
}

// The icon file at the end of the input, if the input ends with one and its length.
bool splitIconFile(const Bytes& input, Bytes& image, std::vector<IconImage>& icons) {
    if (input.size() < 4)
        return false;
    const std::uint32_t length = readU32(input, input.size() - 4);
    if (length == 0 || length > input.size() - 4)
        return false;
    const auto iconStart = input.end() - 4 - static_cast<std::ptrdiff_t>(length);
    const Bytes iconFile(iconStart, input.end() - 4);
    std::string error;
    if (!metered(iconFile.size(), [&] { return readIconFile(iconFile, icons, error); }))
        return false;
    image.assign(input.begin(), iconStart);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    std::string error;

    versionRoundTrip(input);
    std::vector<IconImage> icons;
    if (metered(size, [&] { return readIconFile(input, icons, error); }))
        require(!icons.empty());

    Bytes file;
    if (!splitIconFile(input, file, icons)) {
        file = input;
        icons = {IconImage{16, 16, 0, 1, 32, Bytes(40, 1)}};
    }
    PeImage image;
    ResourceTree tree;
    if (!readPeImage(file, image, error) ||
        !metered(file.size(), [&] { return readResourceTree(file, image, tree, error); }))
        return 0;
    for (const Resource& resource : tree.resources)
        if (resource.type == ResourceName{resource_type::version, {}})
            versionRoundTrip(resource.data);
    // Too few free icon numbers leaves the tree as it was: the rewrite goes on either way.
    replaceMainIcon(tree, icons, error);

    Bytes rewritten = file;
    if (!writeResourceTree(rewritten, tree, error)) {
        require(rewritten == file);
        return 0;
    }
    requireOnlyResourcesChanged(file, rewritten);
    require(updatePeChecksum(rewritten, error));
    PeImage after;
    ResourceTree reread;
    require(readPeImage(rewritten, after, error));
    require(readResourceTree(rewritten, after, reread, error));
    for (const Resource& resource : reread.resources) {
        const Resource* original = tree.find(resource.type, resource.name, resource.language);
        require(original && original->data == resource.data && original->codePage == resource.codePage);
    }
    for (const Resource& resource : tree.resources)
        require(reread.find(resource.type, resource.name, resource.language) != nullptr);
    return 0;
}
