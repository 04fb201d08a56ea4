// The pieces under the resource writer: bounded reads, the header fields it writes, and the
// choice of where the resources go.
#include "pack/byte_cursor.h"
#include "pack/pe_image.h"
#include "pack/resource_placement.h"
#include "pack/resource_tree.h"
#include "pack_fixtures.h"

#include <gtest/gtest.h>

namespace vesk::pack {
namespace {

using testing::kLaunchers;

// Reads are little-endian: bytes 1, 2 give 0x0201 and bytes 3 to 6 give 0x06050403. A read that
// needs more bytes than remain returns zero and marks the cursor failed, and neither a later seek
// nor a later read clears that state.
TEST(ByteCursor, ReadsInsideItsWindowAndFailsForGoodPastItsEnd) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteCursor cursor(data);
    EXPECT_EQ(cursor.u16(), 0x0201);
    EXPECT_EQ(cursor.u32(), 0x06050403u);
    EXPECT_EQ(cursor.u32(), 0u); // two bytes left
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(cursor.seek(0).u8(), 0); // a failed cursor stays failed
    EXPECT_FALSE(cursor.ok());

    // A window is bounded by its own end, not by the buffer's.
    ByteCursor window = ByteCursor(data).window(2, 3);
    // The window's position counts from the start of the whole buffer, so reading begins at index
    // 2, and this u16 is 0x0403, built from the values 3 and 4.
    EXPECT_EQ(window.position(), 2u);
    EXPECT_EQ(window.u16(), 0x0403);
    // Only one byte of the three-byte window is left, so this second u16 fails even though the
    // buffer still holds four more bytes.
    EXPECT_EQ(window.u16(), 0);
    EXPECT_FALSE(window.ok());
    // from(1) starts one byte into the three-byte window at offset 2. That leaves two bytes up to
    // the window's end, not five up to the buffer's.
    ByteCursor rest = ByteCursor(data).window(2, 3).from(1);
    EXPECT_EQ(rest.remaining(), 2u);
    ByteCursor outer(data);
    // take(3) hands out the first three bytes as a cursor of their own and moves the outer cursor
    // past them, so its next byte is the fourth, value 4.
    ByteCursor taken = outer.take(3);
    EXPECT_EQ(outer.u8(), 4);
    EXPECT_EQ(taken.remaining(), 3u);

    // Windows that do not lie inside, offsets that would wrap around among them.
    const struct {
        std::uint64_t offset, length;
    } outside[] = {{0, 9}, {8, 1}, {9, 0}, {4, ~std::uint64_t{0}}, {~std::uint64_t{0}, 2}, {~std::uint64_t{0} - 1, 4}};
    // Each case is refused. {0,9} and {8,1} end one byte past the eight bytes, {9,0} starts past
    // the end, and the last three overflow a 64-bit sum: 4 + (2^64 - 1) wraps to 3, which a plain
    // end check would accept. A refused window has nothing left and reads zero.
    for (const auto& c : outside) {
        ByteCursor bad = ByteCursor(data).window(c.offset, c.length);
        EXPECT_FALSE(bad.ok()) << c.offset << "+" << c.length;
        EXPECT_EQ(bad.remaining(), 0u);
        EXPECT_EQ(bad.u8(), 0);
    }
    // An empty window exactly at the end is accepted. Starting or skipping to one byte beyond it
    // is not.
    EXPECT_TRUE(ByteCursor(data).window(8, 0).ok());
    EXPECT_FALSE(ByteCursor(data).from(9).ok());
    EXPECT_FALSE(ByteCursor(data).skip(9).ok());
    // The window also bounds seek, so seek(4) on this three-byte window fails.
    EXPECT_FALSE(ByteCursor(data).window(2, 3).seek(4).ok());
}

// Every setter writes its field where readPeImage() reads it, and nothing else.
TEST(PeHeaderWriter, WritesEachFieldWhereTheReaderFindsIt) {
    // The last section is shifted in every placement field, and a new header is appended after it.
    // Each setter therefore writes a value that differs from the one read.
    for (const char* path : kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(launcher, path);
        PeImage before;
        std::string error;
        ASSERT_TRUE(readPeImage(launcher, before, error)) << error;
        // This assumes the launcher has at least one section. last is its index, and last + 1 is
        // the slot the added header takes.
        const std::size_t last = before.sections.size() - 1;
        SectionHeader moved = before.sections[last];
        moved.virtualAddress += 0x1000;
        moved.virtualSize += 1;
        moved.pointerToRawData += 0x200;
        moved.sizeOfRawData += 0x400;
        // The added section's raw data starts where the moved section's raw data ends. Its address
        // is 0x10000 above the moved section's, which keeps it inside the size of image set below;
        // that size ends 0x20000 above the same address.
        SectionHeader added{
            ".extra",   0x123, moved.virtualAddress + 0x10000, 0x200, moved.pointerToRawData + moved.sizeOfRawData,
            0xC0000040, 0};

        // The writer edits this copy in place. launcher stays as the reference that the unchanged
        // bytes are compared against.
        Bytes file = launcher;
        PeHeaderWriter headers(file, before);
        headers.setSizeOfInitializedData(0x11111);
        headers.setSizeOfImage(moved.virtualAddress + 0x20000);
        headers.setChecksum(0xA5A5A5A5);
        headers.setDirectory(kDebugDirectory, {0x2468, 0x1C});
        headers.setSectionPlacement(last, moved);
        headers.setSectionHeader(last + 1, added);
        headers.setSectionCount(static_cast<std::uint16_t>(before.sections.size() + 1));
        // The headers now describe raw data up to added.pointerToRawData + added.sizeOfRawData.
        // Growing the file with zeros puts that range inside the bytes handed to the reader.
        file.resize(added.pointerToRawData + added.sizeOfRawData, 0);

        PeImage after;
        ASSERT_TRUE(readPeImage(file, after, error)) << path << ": " << error;
        EXPECT_EQ(after.sizeOfInitializedData, 0x11111u);
        EXPECT_EQ(after.sizeOfImage, moved.virtualAddress + 0x20000);
        EXPECT_EQ(after.checksum, 0xA5A5A5A5);
        EXPECT_EQ(after.directory(kDebugDirectory).rva, 0x2468u);
        EXPECT_EQ(after.directory(kDebugDirectory).size, 0x1Cu);
        // Only the debug entry was set, so the neighbouring resource entry must read back as it
        // was.
        EXPECT_EQ(after.directory(kResourceDirectory).rva, before.directory(kResourceDirectory).rva);
        ASSERT_EQ(after.sections.size(), before.sections.size() + 1);
        // Compares each written section header field by field against what the reader returns, and
        // names the section in any failure.
        for (const auto& [expected, actual] :
             {std::pair{moved, after.sections[last]}, {added, after.sections.back()}}) {
            EXPECT_EQ(actual.name, expected.name);
            EXPECT_EQ(actual.virtualSize, expected.virtualSize) << expected.name;
            EXPECT_EQ(actual.virtualAddress, expected.virtualAddress) << expected.name;
            EXPECT_EQ(actual.sizeOfRawData, expected.sizeOfRawData) << expected.name;
            EXPECT_EQ(actual.pointerToRawData, expected.pointerToRawData) << expected.name;
            EXPECT_EQ(actual.characteristics, expected.characteristics) << expected.name;
        }
        // The rest of the headers as they were.
        const std::size_t opt = before.optionalHeaderOffset;
        // There is one byte range per setter, in PE header layout. The ranges are: the section
        // count in the file header, three optional-header fields, the eight-byte debug directory
        // entry, bytes 8 to 23 of the moved header (its four size and position fields), and the
        // whole added header.
        const std::pair<std::size_t, std::size_t> written[] = {
            {before.coffHeaderOffset + 2, 2},
            {opt + kSizeOfInitializedDataField, 4},
            {opt + kSizeOfImageField, 4},
            {opt + kCheckSumField, 4},
            {before.dataDirectoryOffset + kDebugDirectory * 8, 8},
            {before.sectionHeaderOffset(last) + 8, 16},
            {before.sectionHeaderOffset(last + 1), kSectionHeaderSize},
        };
        const auto writtenByte = [&](std::size_t at) {
            return std::any_of(std::begin(written), std::end(written),
                               [&](const auto& field) { return at >= field.first && at < field.first + field.second; });
        };
        // Every header byte outside those ranges must equal the original, so a setter that writes
        // too wide or at the wrong offset shows up as a changed byte.
        for (std::size_t i = 0; i < before.sizeOfHeaders; ++i)
            EXPECT_TRUE(writtenByte(i) || file[i] == launcher[i]) << path << ": header byte " << i;
    }
}

// The choice on the layouts a build meets: the linker's (relocations behind the resources), an
// earlier build's that had to add a section (resources last), and one whose last section is data
// of unknown use.
TEST(ResourcePlacement, ChoosesInPlaceBeforeTheRelocationsOrANewSection) {
    for (const char* path : kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(launcher, path);
        PeImage image;
        std::string error;
        ASSERT_TRUE(readPeImage(launcher, image, error)) << error;
        // Index of the section holding the resource directory, taken from the pointer that
        // sectionAt returns into the sections vector.
        const std::size_t resources =
            static_cast<std::size_t>(image.sectionAt(image.directory(kResourceDirectory).rva) - image.sections.data());
        ResourcePlacement placement;
        ASSERT_TRUE(chooseResourcePlacement(launcher, image, placement, error)) << error;
        // As linked, each launcher has its relocations in the last section, behind the resources,
        // so the resources are rewritten where they are.
        EXPECT_EQ(placement.kind, ResourcePlacement::Kind::beforeRelocations) << path;
        EXPECT_EQ(placement.section, resources);
        EXPECT_EQ(placement.relocationSection, image.sections.size() - 1);
        EXPECT_EQ(placement.rva, image.sections[resources].virtualAddress);
        EXPECT_EQ(placement.rawOffset, image.sections[resources].pointerToRawData);
        EXPECT_EQ(placement.replacedRawSize, image.sections[resources].sizeOfRawData);

        // Without its directory entry the relocations' section is data that must stay put.
        Bytes unknownLast = launcher;
        // The temporary writer uses offsets from the image read from the untouched launcher, which
        // still hold for this byte-identical copy. image is then read again from the edited bytes.
        PeHeaderWriter(unknownLast, image).setDirectory(kBaseRelocationDirectory, {});
        ASSERT_TRUE(readPeImage(unknownLast, image, error)) << error;
        ASSERT_TRUE(chooseResourcePlacement(unknownLast, image, placement, error)) << error;
        // With no entry naming the last section, a new section is chosen, indexed one past the
        // existing ones.
        EXPECT_EQ(placement.kind, ResourcePlacement::Kind::newSection) << path;
        EXPECT_EQ(placement.section, image.sections.size());
        const SectionHeader& last = image.sections.back();
        // The new section starts at the first aligned address after the last section's larger
        // extent. For example, address 0x5000 with virtual size 0x180 and raw size 0x200, at
        // alignment 0x1000, gives 0x6000.
        EXPECT_EQ(placement.rva, alignUp(last.virtualAddress + std::max(last.virtualSize, last.sizeOfRawData),
                                         image.sectionAlignment));
        EXPECT_EQ(placement.rawOffset, unknownLast.size());
        EXPECT_EQ(placement.replacedRawSize, 0u);

        // After that build the resources come last.
        Bytes resourcesLast = unknownLast;
        // Reading the tree and writing it back unchanged lays the file out as that build did, with
        // the resources in an added last section.
        ResourceTree tree;
        ASSERT_TRUE(readResourceTree(unknownLast, image, tree, error)) << error;
        ASSERT_TRUE(writeResourceTree(resourcesLast, tree, error)) << error;
        // The writer changed the headers, so image is read again before the next choice.
        ASSERT_TRUE(readPeImage(resourcesLast, image, error)) << error;
        ASSERT_TRUE(chooseResourcePlacement(resourcesLast, image, placement, error)) << error;
        EXPECT_EQ(placement.kind, ResourcePlacement::Kind::inPlace) << path;
        EXPECT_EQ(placement.section, image.sections.size() - 1);
        EXPECT_EQ(placement.rva, image.sections.back().virtualAddress);
    }
}

} // namespace
} // namespace vesk::pack
