/*
 * Tests reading PE images, reading and rewriting their resource directories, and reading icon
 * files into the main icon group. Most tests take a real launcher (skipped where none was built),
 * change header fields or resources, call writeResourceTree and then updatePeChecksum, and
 * re-parse the result from the bytes alone. The helpers treeOf, relocationsOf, bytesAt and
 * expectConsistentHeaders do that re-reading, and expectConsistentHeaders also checks the
 * checksum, so it only passes after updatePeChecksum. The reader-hardening tests wrap handmade
 * directories in the minimal image from the fixtures, so readPeImage accepts them and any failure
 * comes from readResourceTree.
 */
#include "pack/icon_file.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace vesk::pack {
namespace {

using testing::kLaunchers;

// A number, or a text with number 0, as the two kinds of ResourceName.
ResourceName id(std::uint16_t number) { return {number, {}}; }
ResourceName named(const char16_t* text) { return {0, text}; }

// Uses EXPECT rather than ASSERT, since it returns a value. A read failure is recorded and
// whatever was read so far is returned.
ResourceTree treeOf(const Bytes& file) {
    PeImage image;
    ResourceTree tree;
    std::string error;
    EXPECT_TRUE(readPeImage(file, image, error)) << error;
    EXPECT_TRUE(readResourceTree(file, image, tree, error)) << error;
    return tree;
}

// Matches each resource of `a` in `b` by type, name and language, and compares data and code page.
void expectSameResources(const ResourceTree& a, const ResourceTree& b) {
    ASSERT_EQ(a.resources.size(), b.resources.size());
    for (const Resource& resource : a.resources) {
        const Resource* other = b.find(resource.type, resource.name, resource.language);
        ASSERT_NE(other, nullptr) << describeResourceName(resource.type) << "/" << describeResourceName(resource.name);
        EXPECT_EQ(resource.data, other->data);
        EXPECT_EQ(resource.codePage, other->codePage);
    }
}

// What makes the loader accept an image after the resources moved.
void expectConsistentHeaders(const Bytes& file) {
    // Each check here is on the layout alone, read back from the bytes.
    PeImage image;
    std::string error;
    ASSERT_TRUE(readPeImage(file, image, error)) << error;
    const SectionHeader& last = image.sections.back();
    // SizeOfImage must equal the end of the last section, using the larger of virtual and raw
    // size, rounded up to the section alignment.
    EXPECT_EQ(image.sizeOfImage,
              alignUp(last.virtualAddress + std::max(last.virtualSize, last.sizeOfRawData), image.sectionAlignment));
    // No bytes may follow the last section's raw data.
    EXPECT_EQ(image.overlaySize(), 0u);
    std::uint32_t initialized = 0;
    for (const SectionHeader& section : image.sections) {
        EXPECT_EQ(section.sizeOfRawData % image.fileAlignment, 0u) << section.name;
        EXPECT_EQ(section.pointerToRawData % image.fileAlignment, 0u) << section.name;
        if (section.characteristics & 0x40)
            initialized += section.sizeOfRawData;
    }
    const DataDirectory resources = image.directory(kResourceDirectory);
    // The resource directory must start exactly at the start of its section.
    EXPECT_EQ(image.sectionAt(resources.rva)->virtualAddress, resources.rva);
    const std::size_t checksum = image.optionalHeaderOffset + kCheckSumField;
    // Holds only if updatePeChecksum ran after the last change to the file.
    EXPECT_EQ(readU32(file, checksum), peChecksum(file, checksum));
}

TEST(PeImage, ReadsBothLauncherBuildsAndTheLinkersChecksum) {
    for (const char* path : kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(file, path);
        PeImage image;
        std::string error;
        ASSERT_TRUE(readPeImage(file, image, error)) << error;
        // Only the x86-64 build, whose path contains "windows64", is PE32+.
        EXPECT_EQ(image.is64, std::string(path).find("windows64") != std::string::npos) << path;
        EXPECT_EQ(image.overlaySize(), 0u);
        // The linker stores a real checksum: ours must compute the same one.
        const std::size_t field = image.optionalHeaderOffset + kCheckSumField;
        // A nonzero stored checksum means the linker wrote one, so the comparison below is a real
        // check.
        EXPECT_NE(readU32(file, field), 0u);
        EXPECT_EQ(peChecksum(file, field), readU32(file, field)) << path;
    }
}

TEST(PeImage, RefusesWhatIsNotAWholePeImage) {
    VESK_LAUNCHER_OR_SKIP(launcher, kLaunchers[0]);
    PeImage image;
    std::string error;
    // e_lfanew, the file offset of the PE signature.
    const std::uint32_t ntOffset = readU32(launcher, 0x3C);
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "no MZ header"},
        {"text", Bytes(200, 'x'), "no MZ header"},
        {"cut inside the headers", Bytes(launcher.data(), launcher.data() + ntOffset + 30),
         "optional header is cut short"},
        {"cut inside a section", Bytes(launcher.data(), launcher.data() + launcher.size() / 2), "lies beyond the end"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(readPeImage(c.file, image, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    Bytes overHeaders = launcher;
    ASSERT_TRUE(readPeImage(launcher, image, error));
    // Offset 20 in a section header is PointerToRawData. Setting it to 0 makes the last section's
    // data begin at the DOS header.
    writeU32(overHeaders, image.sections.back().headerOffset + 20, 0); // raw data "at" the DOS header
    EXPECT_FALSE(readPeImage(overHeaders, image, error));
    EXPECT_NE(error.find("overlaps the headers"), std::string::npos) << error;
    Bytes noSignature = launcher;
    noSignature[ntOffset] = 'X';
    EXPECT_FALSE(readPeImage(noSignature, image, error));
    EXPECT_NE(error.find("no PE signature"), std::string::npos) << error;
}

// The relocations, as the loader finds them: their directory entry and the bytes it points at.
Bytes relocationsOf(const Bytes& file) {
    PeImage image;
    std::string error;
    EXPECT_TRUE(readPeImage(file, image, error)) << error;
    const DataDirectory relocations = image.directory(kBaseRelocationDirectory);
    // An RVA and size that no section maps give an empty result, recorded as a failure, and then
    // an empty byte string.
    const std::optional<std::size_t> offset = image.fileOffsetOf(relocations.rva, relocations.size);
    EXPECT_TRUE(offset.has_value());
    return offset ? Bytes(file.data() + *offset, file.data() + *offset + relocations.size) : Bytes{};
}

TEST(ResourceWriter, RewritesTheResourcesInPlaceAndMovesTheRelocationsBehindThem) {
    for (const char* path : kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(launcher, path);
        const ResourceTree original = treeOf(launcher);
        ASSERT_GE(original.resources.size(), 10u);
        PeImage before;
        std::string error;
        ASSERT_TRUE(readPeImage(launcher, before, error));
        const DataDirectory resources = before.directory(kResourceDirectory);
        const SectionHeader& resourceSection = *before.sectionAt(resources.rva);
        // The launchers as built end with .reloc right after the resources. The in-place growth
        // checked below depends on that layout.
        ASSERT_EQ(before.sections.back().name, ".reloc") << path;

        // Larger resources: the section grows where it is, and the relocations, unchanged, follow it.
        Bytes grown = launcher;
        ResourceTree changed = original;
        // 5000 bytes of new RCDATA (ID 8000, language 0) force the resource section to grow.
        changed.put({id(resource_type::rcdata), id(8000), 0, 0, Bytes(5000, 0xAB)});
        ASSERT_TRUE(writeResourceTree(grown, changed, error)) << error;
        ASSERT_TRUE(updatePeChecksum(grown, error)) << error;
        PeImage after;
        ASSERT_TRUE(readPeImage(grown, after, error));
        ASSERT_EQ(after.sections.size(), before.sections.size()) << path;
        // The resource RVA is unchanged, so the section grew where it was, and .reloc moved to a
        // higher address.
        EXPECT_EQ(after.directory(kResourceDirectory).rva, resources.rva);
        EXPECT_GT(after.sections.back().virtualAddress, before.sections.back().virtualAddress);
        // The relocation bytes move as they are: code and data before the resources keep their
        // addresses, so nothing they patch has moved.
        EXPECT_EQ(relocationsOf(grown), relocationsOf(launcher));
        // Everything before the resources is as it was, but for the headers; no dead bytes remain.
        EXPECT_TRUE(std::equal(launcher.begin() + before.sizeOfHeaders,
                               launcher.begin() + resourceSection.pointerToRawData,
                               grown.begin() + before.sizeOfHeaders));
        // The growth is bounded by the new data rounded to the file alignment, plus one more
        // alignment unit. With 0x200 that is at most 5120 + 512 bytes.
        EXPECT_LE(grown.size(), launcher.size() + alignUp(5000, before.fileAlignment) + before.fileAlignment);
        expectConsistentHeaders(grown);
        expectSameResources(treeOf(grown), changed);

        // Back to the original resources: the image is the size it was, relocations intact.
        Bytes rewritten = grown;
        ASSERT_TRUE(writeResourceTree(rewritten, original, error)) << error;
        ASSERT_TRUE(updatePeChecksum(rewritten, error));
        // Shrinking back gives exactly the original file size, so no padding from the grown layout
        // is left over.
        EXPECT_EQ(rewritten.size(), launcher.size());
        EXPECT_EQ(relocationsOf(rewritten), relocationsOf(launcher));
        expectConsistentHeaders(rewritten);
        expectSameResources(treeOf(rewritten), original);
    }
}

TEST(ResourceWriter, AddsALastSectionWhenOtherDataFollowsTheResourcesThenRewritesItInPlace) {
    VESK_LAUNCHER_OR_SKIP(launcher, kLaunchers[1]);
    PeImage before;
    std::string error;
    ASSERT_TRUE(readPeImage(launcher, before, error));
    // Without its directory entry the last section is data of unknown use, which must stay put.
    Bytes image = launcher;
    // Data-directory entries are 8 bytes each (RVA, size). With both zeroed, .reloc is a section
    // of unknown use that may not be moved.
    writeU32(image, before.dataDirectoryOffset + kBaseRelocationDirectory * 8, 0);
    writeU32(image, before.dataDirectoryOffset + kBaseRelocationDirectory * 8 + 4, 0);
    const ResourceTree original = treeOf(image);
    ResourceTree changed = original;
    changed.put({id(resource_type::rcdata), id(8000), 0, 0, Bytes(5000, 0xAB)});

    Bytes added = image;
    ASSERT_TRUE(writeResourceTree(added, changed, error)) << error;
    ASSERT_TRUE(updatePeChecksum(added, error));
    PeImage after;
    ASSERT_TRUE(readPeImage(added, after, error));
    // The old resource section is left in place and the new resources go into one appended
    // section.
    ASSERT_EQ(after.sections.size(), before.sections.size() + 1);
    EXPECT_EQ(after.directory(kResourceDirectory).rva, after.sections.back().virtualAddress);
    // Every byte after the headers, up to the original end, is unchanged: the old section is not
    // rewritten at all.
    EXPECT_TRUE(std::equal(image.begin() + before.sizeOfHeaders, image.end(), added.begin() + before.sizeOfHeaders));
    expectConsistentHeaders(added);
    expectSameResources(treeOf(added), changed);

    Bytes rewritten = added;
    // The resources now lie in the last section, so this write happens in place: the section count
    // stays the same and the file shrinks.
    ASSERT_TRUE(writeResourceTree(rewritten, original, error)) << error;
    ASSERT_TRUE(updatePeChecksum(rewritten, error));
    PeImage again;
    ASSERT_TRUE(readPeImage(rewritten, again, error));
    EXPECT_EQ(again.sections.size(), after.sections.size());
    EXPECT_LT(rewritten.size(), added.size());
    expectConsistentHeaders(rewritten);
    expectSameResources(treeOf(rewritten), original);
}

TEST(ResourceWriter, RefusesSignedImagesAndImagesWithTrailingData) {
    VESK_LAUNCHER_OR_SKIP(launcher, kLaunchers[1]);
    const ResourceTree tree = treeOf(launcher);
    PeImage image;
    std::string error;
    ASSERT_TRUE(readPeImage(launcher, image, error));

    Bytes signedImage = launcher;
    // The certificate entry holds a file offset, not an RVA. It points at 8 bytes appended at the
    // end, as a signature would.
    writeU32(signedImage, image.dataDirectoryOffset + kCertificateDirectory * 8,
             static_cast<std::uint32_t>(launcher.size()));
    writeU32(signedImage, image.dataDirectoryOffset + kCertificateDirectory * 8 + 4, 8);
    signedImage.resize(launcher.size() + 8, 0);
    EXPECT_FALSE(writeResourceTree(signedImage, tree, error));
    EXPECT_NE(error.find("sign after build"), std::string::npos) << error;

    Bytes trailing = launcher;
    // A single byte of overlay after the last section.
    trailing.push_back(1);
    EXPECT_FALSE(writeResourceTree(trailing, tree, error));
    EXPECT_NE(error.find("after its sections"), std::string::npos) << error;

    ResourceTree tooMany;
    // 20001 resources: IDs 0 to 10000, each with languages 0 and 1, one more than the limit.
    for (std::uint32_t i = 0; i < 20001; ++i)
        tooMany.resources.push_back({id(resource_type::rcdata),
                                     id(static_cast<std::uint16_t>(i / 2)),
                                     static_cast<std::uint16_t>(i % 2),
                                     0,
                                     {}});
    Bytes unchanged = launcher;
    EXPECT_FALSE(writeResourceTree(unchanged, tooMany, error));
    EXPECT_NE(error.find("more than 20000 resources"), std::string::npos) << error;
    // A refused write leaves the file untouched.
    EXPECT_EQ(unchanged, launcher);

    // Unknown data after the resources asks for a new section, but the spare header bytes where
    // its header would go are in use (found by fuzzing: they were overwritten).
    Bytes headersFull = launcher;
    writeU32(headersFull, image.dataDirectoryOffset + kBaseRelocationDirectory * 8, 0);
    writeU32(headersFull, image.dataDirectoryOffset + kBaseRelocationDirectory * 8 + 4, 0);
    // Offset 20 of the slot right after the last section header (PointerToRawData of a would-be
    // header) is set nonzero, so the slot counts as used.
    headersFull[image.sectionTableOffset + image.sections.size() * kSectionHeaderSize + 20] = 4;
    const Bytes headersFullBefore = headersFull;
    EXPECT_FALSE(writeResourceTree(headersFull, tree, error));
    EXPECT_NE(error.find("headers have no room for another section"), std::string::npos) << error;
    EXPECT_EQ(headersFull, headersFullBefore);

    Bytes noResources = launcher;
    // Zeroing the resource entry still leaves a valid image; only the resource reader refuses it.
    writeU32(noResources, image.dataDirectoryOffset + kResourceDirectory * 8, 0);
    writeU32(noResources, image.dataDirectoryOffset + kResourceDirectory * 8 + 4, 0);
    ResourceTree none;
    ASSERT_TRUE(readPeImage(noResources, image, error));
    EXPECT_FALSE(readResourceTree(noResources, image, none, error));
    EXPECT_NE(error.find("no resource section"), std::string::npos) << error;
}

// The bytes the loader finds at `rva`.
Bytes bytesAt(const Bytes& file, std::uint32_t rva, std::uint32_t length) {
    PeImage image;
    std::string error;
    EXPECT_TRUE(readPeImage(file, image, error)) << error;
    // A null result means no section maps this range; it is recorded and an empty result returned.
    const std::optional<std::size_t> offset = image.fileOffsetOf(rva, length);
    EXPECT_TRUE(offset.has_value()) << rva;
    return offset ? Bytes(file.data() + *offset, file.data() + *offset + length) : Bytes{};
}

TEST(ResourceWriter, KeepsEveryOtherTableThatLiesAmongTheResources) {
    // Merged sections put other tables in the bytes that a rewrite in place, or the relocations'
    // move, would change: then the old section stays as it was and a new one takes the resources;
    // when the headers have no room for one, the image is refused.
    const struct {
        const char* what;
        std::size_t directory; // kNoDirectory: the entry point; kDebugDirectory: the debug data
    } tables[] = {
        {"the export directory", 0},        {"the import directory", 1},         {"the exception directory", 3},
        {"the TLS directory", 9},           {"the load configuration", 10},      {"the import address table", 12},
        {"the delay import directory", 13}, {"the CLR runtime header", 14},      {"the base relocations", 5},
        {"the entry point", kNoDirectory},  {"the debug data", kDebugDirectory},
    };
    for (const char* path : kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(launcher, path);
        std::string error;
        // As built, the relocations follow the resources and move behind them; with the resources
        // last (after a build that had to add a section), they are rewritten in place.
        Bytes resourcesLast = launcher;
        PeImage image;
        ASSERT_TRUE(readPeImage(launcher, image, error));
        // Zeroing the relocation entry makes the write below add a last section. Writing the
        // unchanged tree gives a second layout, with the resources last.
        writeU32(resourcesLast, image.dataDirectoryOffset + kBaseRelocationDirectory * 8, 0);
        writeU32(resourcesLast, image.dataDirectoryOffset + kBaseRelocationDirectory * 8 + 4, 0);
        ASSERT_TRUE(writeResourceTree(resourcesLast, treeOf(launcher), error)) << error;

        for (const Bytes& layout : {launcher, resourcesLast}) {
            ASSERT_TRUE(readPeImage(layout, image, error));
            // Each planted table points 0x40 bytes into the resource directory, inside the bytes a
            // rewrite would replace.
            const std::uint32_t rva = image.directory(kResourceDirectory).rva + 0x40;
            // The file offset just past the last section header, where a new header would go.
            const std::size_t spare = image.sectionTableOffset + image.sections.size() * kSectionHeaderSize;
            ResourceTree changed = treeOf(layout);
            changed.put({id(resource_type::rcdata), id(8000), 0, 0, Bytes(5000, 0xAB)});
            for (const auto& table : tables) {
                Bytes file = layout;
                if (table.directory == kNoDirectory) {
                    writeU32(file, image.optionalHeaderOffset + kEntryPointField, rva);
                } else if (table.directory == kDebugDirectory) {
                    // One debug entry, in the headers after the spare section header, whose data
                    // lies among the resources.
                    const std::size_t entry = spare + kSectionHeaderSize;
                    // Fields of IMAGE_DEBUG_DIRECTORY: SizeOfData at 16, AddressOfRawData at 20,
                    // PointerToRawData at 24. A 28-byte entry fills the whole directory.
                    writeU32(file, entry + 16, 16);
                    writeU32(file, entry + 20, rva);
                    writeU32(file, entry + 24, static_cast<std::uint32_t>(*image.fileOffsetOf(rva, 16)));
                    // The headers are mapped at RVA 0, so the entry's file offset is also its RVA.
                    writeU32(file, image.dataDirectoryOffset + kDebugDirectory * 8, static_cast<std::uint32_t>(entry));
                    writeU32(file, image.dataDirectoryOffset + kDebugDirectory * 8 + 4, 28);
                } else {
                    writeU32(file, image.dataDirectoryOffset + table.directory * 8, rva);
                    writeU32(file, image.dataDirectoryOffset + table.directory * 8 + 4, 16);
                }
                // The 16 bytes the planted table points at, which must still be found at the same
                // RVA after the write.
                const Bytes planted = bytesAt(file, rva, 16);

                Bytes full = file;
                // A nonzero byte where the new section header would go means the headers have no
                // room for it.
                full[spare] = '.'; // the spare header bytes in use
                const Bytes fullBefore = full;
                EXPECT_FALSE(writeResourceTree(full, changed, error)) << table.what;
                EXPECT_NE(error.find("keeps " + std::string(table.what) + " among the resources"), std::string::npos)
                    << table.what << ": " << error;
                EXPECT_NE(error.find("no room for a new resource section"), std::string::npos) << error;
                EXPECT_EQ(full, fullBefore) << table.what;

                // With room in the headers, the write succeeds by adding one section and leaving
                // the old one and its planted bytes in place.
                ASSERT_TRUE(writeResourceTree(file, changed, error)) << table.what << ": " << error;
                ASSERT_TRUE(updatePeChecksum(file, error));
                PeImage after;
                ASSERT_TRUE(readPeImage(file, after, error));
                EXPECT_EQ(after.sections.size(), image.sections.size() + 1) << table.what;
                EXPECT_EQ(bytesAt(file, rva, 16), planted) << table.what;
                expectConsistentHeaders(file);
                expectSameResources(treeOf(file), changed);
            }
        }
    }
}

TEST(ResourceWriter, OrdersEachTableAsWindowsSearchesIt) {
    ResourceTree tree;
    // Type IDs and names are inserted out of order; serialization must sort them.
    for (const ResourceName& type : {id(10), named(u"zeta"), id(3), named(u"Alpha"), named(u"ALP")})
        tree.put({type, id(1), 0x409, 0, {1}});
    tree.put({id(3), id(7), 0x407, 0, {2}});
    tree.put({id(3), id(7), 0x009, 0, {3}});
    // 0x5000 is taken as the section's RVA, so data entries hold addresses 0x5000 plus their
    // offset.
    const Bytes section = serializeResourceTree(tree, 0x5000);

    // Root: three named entries, then two numbered ones.
    EXPECT_EQ(readU16(section, 12), 3);
    EXPECT_EQ(readU16(section, 14), 2);
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < 3; ++i) {
        // Name entries carry the high bit. The low 31 bits give the offset of a string with a
        // 16-bit length followed by that many UTF-16 units.
        const std::uint32_t at = readU32(section, 16 + i * 8) & 0x7FFFFFFF;
        std::u16string name;
        for (std::uint16_t c = 0; c < readU16(section, at); ++c)
            name.push_back(static_cast<char16_t>(readU16(section, at + 2 + c * 2)));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"ALP", u"Alpha", u"zeta"}));
    // ID entries follow the named ones in ascending order: 3, then 10.
    EXPECT_EQ(readU32(section, 16 + 3 * 8), 3u);
    EXPECT_EQ(readU32(section, 16 + 4 * 8), 10u);

    // Languages ascending, and every data entry's address inside the section, aligned.
    const std::uint32_t type3 = readU32(section, 16 + 3 * 8 + 4) & 0x7FFFFFFF;
    const std::uint32_t name7 = readU32(section, type3 + 16 + 1 * 8 + 4) & 0x7FFFFFFF;
    // The language table holds 0x009 before 0x407, although 0x407 was added first.
    EXPECT_EQ(readU32(section, name7 + 16), 0x009u);
    EXPECT_EQ(readU32(section, name7 + 24), 0x407u);
    // A language entry without the high bit points at a data entry, whose first field is the
    // data's RVA.
    const std::uint32_t entry = readU32(section, name7 + 16 + 4);
    const std::uint32_t rva = readU32(section, entry);
    EXPECT_EQ(rva % 8, 0u);
    ASSERT_LT(rva - 0x5000, section.size());
    // The byte at that RVA, taken relative to 0x5000, is 3, the data of language 0x009.
    EXPECT_EQ(section[rva - 0x5000], 3);
}

TEST(ResourceReader, RefusesDamagedDirectories) {
    VESK_LAUNCHER_OR_SKIP(launcher, kLaunchers[1]);
    PeImage image;
    std::string error;
    ASSERT_TRUE(readPeImage(launcher, image, error));
    // The file offset of the root table: count fields at +12 and +14, first entry at +16, with its
    // name field then its target field.
    const std::size_t root = *image.fileOffsetOf(image.directory(kResourceDirectory).rva, 16);
    const std::size_t sectionSize = image.sectionAt(image.directory(kResourceDirectory).rva)->sizeOfRawData;
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        const char* message;
    } cases[] = {
        {"entry count beyond the section", root + 14, 0xFFFF, "table is cut short"},
        {"type entry pointing at data", root + 16 + 4, 0x10, "data where a table belongs"},
        {"subtable outside the section", root + 16 + 4, 0x80000000u | static_cast<std::uint32_t>(sectionSize),
         "outside the section"},
        {"named entry outside the section", root + 16, 0x80000000u | 0x7FFFFFF0u, "outside the section"},
    };
    for (const auto& c : cases) {
        Bytes damaged = launcher;
        writeU32(damaged, c.offset, c.value);
        ResourceTree tree;
        EXPECT_FALSE(readResourceTree(damaged, image, tree, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ResourceReader, RefusesSharedOrOverlappingTablesAndNamesSharedBeyondReason) {
    constexpr std::uint32_t kTable = 0x80000000, kName = 0x80000000;
    // `count` root entries all named by one 65,535-character name, each naming its own empty
    // table, or (`shared`) all naming one type table whose `count` entries, named alike, lead to one
    // resource: a reader that copies the names for every path copies gigabytes. (The first entries
    // of the shared tables go by number, so that the second path is the first to cost much.)
    const auto longNames = [&](std::uint16_t count, bool shared) {
        // Root and type tables are 16 + 8 × count bytes each. With count 150 and shared set:
        // tables = 1216, leaf = 2432, data = 2456, and the name starts at 2472, right after the
        // 16-byte data entry.
        const std::uint32_t tables = 16 + count * 8u;
        const std::uint32_t leaf = tables + 16 + count * 8u, data = leaf + 24;
        const std::uint32_t name = shared ? data + 16 : tables + 16u * count;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> root, types;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t nameField = shared && i == 0 ? 1 : kName | name;
            root.emplace_back(nameField, kTable | (shared ? tables : tables + 16 * i));
            types.emplace_back(nameField, kTable | leaf);
        }
        // In the shared layout the first entry goes by number 1, so one fewer entry is named.
        const auto named = static_cast<std::uint16_t>(shared ? count - 1 : count);
        Bytes section = testing::resourceTable(named, root);
        for (const Bytes& part : shared ? std::vector<Bytes>{testing::resourceTable(named, types),
                                                             testing::resourceTable(0, {{0x409, data}}), Bytes(16, 0)}
                                        : std::vector<Bytes>(count, testing::resourceTable(0, {})))
            section.insert(section.end(), part.begin(), part.end());
        // A name of 0xFFFF units, each unit the two bytes 'A','A'.
        appendU16(section, 0xFFFF);
        section.resize(section.size() + 2 * 0xFFFF, 'A');
        return section;
    };
    // The root's one entry names a type table whose first entry names a table that begins inside
    // the type table's entries.
    Bytes across = testing::resourceTable(0, {{3, kTable | 24}});
    const Bytes types = testing::resourceTable(0, {{1, kTable | 48}, {2, kTable | 64}});
    across.insert(across.end(), types.begin(), types.end());
    across.resize(across.size() + 8 + 16, 0);

    const struct {
        const char* what;
        Bytes section;
        const char* message;
    } cases[] = {
        // Following every path: a thousand million entries.
        {"32,768 entries naming one table of 32,768 entries", testing::sharedResourceTables(32768), "reached twice"},
        // Copying every path's names: 20,000 resources of 256 KiB of names each, 5 GB.
        {"one type table reached through long names", longNames(150, true), "reached twice"},
        {"a table beginning inside another", across, "lies across another"},
        {"one long name on 64 entries", longNames(64, false), "names or data beyond reason"},
    };
    for (const auto& c : cases) {
        const Bytes file = testing::imageWithResources(c.section);
        PeImage image;
        ResourceTree tree;
        std::string error;
        ASSERT_TRUE(readPeImage(file, image, error)) << c.what << ": " << error;
        EXPECT_FALSE(readResourceTree(file, image, tree, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// An icon file of `count` tiny DIB images (sizes 16, 32, 64, 128, then 256 for all the rest).
Bytes iconFile(std::uint16_t count) {
    Bytes file;
    appendU16(file, 0);
    appendU16(file, 1);
    appendU16(file, count);
    // The first image follows the 6-byte header and the 16-byte directory entries.
    std::uint32_t offset = 6 + 16u * count;
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::uint8_t>(i < 4 ? 16u << i : 0u); // 0 stands for 256
        file.push_back(size);
        file.push_back(size);
        file.push_back(0);
        file.push_back(0);
        // One plane, 32 bits per pixel, 48 bytes, and the image's file offset.
        appendU16(file, 1);
        appendU16(file, 32);
        appendU32(file, 48);
        appendU32(file, offset);
        offset += 48;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        // A 40-byte BITMAPINFOHEADER size field followed by 44 filler bytes, which makes each
        // image a bitmap in the reader's eyes.
        appendU32(file, 40);
        file.insert(file.end(), 44, static_cast<std::uint8_t>(i));
    }
    return file;
}

TEST(IconFile, RefusesDamagedFilesAndImagesThatShareBytes) {
    const Bytes good = iconFile(2);
    const std::size_t secondEntry = 6 + 16;
    // With two entries, the images begin at 38 and 86 and are 48 bytes each.
    const std::uint32_t firstImage = 6 + 32, secondImage = 6 + 32 + 48;
    // Offsets 8 and 12 of an entry are the image's byte count and file offset.
    const auto withEntry = [&](Bytes file, std::size_t entry, std::uint32_t size, std::uint32_t offset) {
        writeU32(file, entry + 8, size);
        writeU32(file, entry + 12, offset);
        return file;
    };
    Bytes noPicture = good;
    writeU32(noPicture, secondImage, 7); // the second image's header size is no bitmap's
    // The costly shape in small: a thousand entries naming the same 48 bytes.
    Bytes sameImageOften = iconFile(1000);
    // Every entry points at the first image's bytes.
    for (std::size_t i = 0; i < 1000; ++i)
        sameImageOften = withEntry(std::move(sameImageOften), 6 + 16 * i, 48, 6 + 16 * 1000);
    const struct {
        const char* what;
        Bytes file;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"two images", good, nullptr},
        {"images stored in the other order",
         withEntry(withEntry(good, 6, 48, secondImage), secondEntry, 48, firstImage), nullptr},
        {"cut inside the directory", Bytes(good.begin(), good.begin() + 20), "directory is cut short"},
        {"cut inside the last image", Bytes(good.begin(), good.end() - 1), "image 2 lies beyond the end"},
        {"no images", Bytes{0, 0, 1, 0, 0, 0}, "holds no image"},
        {"a cursor file", Bytes{0, 0, 2, 0, 1, 0}, "not an icon file"},
        {"an image that is no picture", noPicture, "image 2 is neither a PNG nor a bitmap"},
        {"an image inside the directory", withEntry(good, secondEntry, 48, 6 + 16), "image 2 overlaps the directory"},
        {"two entries for the same bytes", withEntry(good, secondEntry, 48, firstImage),
         "image 1 and image 2 share bytes"},
        {"an image that begins inside another", withEntry(good, secondEntry, 48, firstImage + 47),
         "image 1 and image 2 share bytes"},
        {"an image that holds a later one", withEntry(good, 6, 96, firstImage), "image 1 and image 2 share bytes"},
        {"an earlier image inside a later entry's", withEntry(good, 6, 8, secondImage + 40),
         "image 1 and image 2 share bytes"},
        {"a thousand entries for one image", sameImageOften, "share bytes"},
    };
    for (const auto& c : cases) {
        std::vector<IconImage> images;
        std::string error;
        const bool read = readIconFile(c.file, images, error);
        if (!c.message) {
            EXPECT_TRUE(read) << c.what << ": " << error;
            EXPECT_EQ(images.size(), 2u) << c.what;
            continue;
        }
        EXPECT_FALSE(read) << c.what;
        // On refusal the output vector is left empty, not partly filled.
        EXPECT_TRUE(images.empty()) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// Icon numbers run from 1 to 65535: the new icons take the free ones, and when too few are free
// the tree stays as it was.
TEST(IconFile, TakesFreeIconNumbersAndRefusesWhenNoneAreLeft) {
    std::vector<IconImage> images;
    std::string error;
    ASSERT_TRUE(readIconFile(iconFile(3), images, error)) << error;
    const struct {
        std::vector<std::uint16_t> free;    // every other number is taken by an icon outside the main group
        std::vector<std::uint16_t> numbers; // empty: refused
    } cases[] = {
        {{2, 9, 65535}, {2, 9, 65535}},
        {{1, 65534, 65535}, {1, 65534, 65535}},
        {{65534, 65535}, {}},
        {{1, 2}, {}},
    };
    for (const auto& c : cases) {
        ResourceTree tree;
        // Every icon ID from 1 to 65535 except the free ones is taken, and no group refers to
        // them, so none can be reused.
        for (std::uint32_t number = 1; number <= 0xFFFF; ++number)
            if (std::find(c.free.begin(), c.free.end(), number) == c.free.end())
                tree.resources.push_back(
                    {id(resource_type::icon), id(static_cast<std::uint16_t>(number)), 0x409, 0, {}});
        const std::size_t before = tree.resources.size();
        // The three images need three free IDs; a list of two free IDs must be refused.
        const bool replaced = replaceMainIcon(tree, images, error);
        const std::string what = ::testing::PrintToString(c.free);
        if (c.numbers.empty()) {
            EXPECT_FALSE(replaced) << what;
            EXPECT_NE(error.find("no free icon numbers left for the icon file's 3 images"), std::string::npos)
                << what << ": " << error;
            EXPECT_EQ(tree.resources.size(), before) << what;
            continue;
        }
        ASSERT_TRUE(replaced) << what << ": " << error;
        // The tree has no icon group, so the new main group is created as ID 1, language 0.
        const Resource* group = tree.find(id(resource_type::groupIcon), id(1), 0);
        ASSERT_NE(group, nullptr) << what;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            // A group header is 6 bytes and each entry 14, with the icon ID at entry offset 12.
            // The free IDs are taken in ascending order.
            EXPECT_EQ(readU16(group->data, 6 + i * 14 + 12), c.numbers[i]) << what;
            EXPECT_EQ(tree.find(id(resource_type::icon), id(c.numbers[i]), 0)->data, images[i].data) << what;
        }
    }
}

TEST(IconFile, ReplacesTheMainGroupAndKeepsIconsOtherGroupsUse) {
    // Group data: reserved 0, type 1, the count, then 14-byte entries whose only nonzero field is
    // the icon ID at offset 12.
    const auto group = [](std::vector<std::uint16_t> ids) {
        Bytes data;
        appendU16(data, 0);
        appendU16(data, 1);
        appendU16(data, static_cast<std::uint16_t>(ids.size()));
        for (std::uint16_t icon : ids) {
            data.insert(data.end(), 12, 0);
            appendU16(data, icon);
        }
        return data;
    };
    ResourceTree tree;
    for (const std::uint16_t icon : std::initializer_list<std::uint16_t>{1, 2, 3})
        tree.put({id(resource_type::icon), id(icon), 0x409, 0, {static_cast<std::uint8_t>(icon)}});
    tree.put({id(resource_type::groupIcon), named(u"MAIN"), 0x409, 0, group({1, 2})});
    tree.put({id(resource_type::groupIcon), id(5), 0x409, 0, group({2, 3})});

    std::vector<IconImage> images;
    std::string error;
    ASSERT_TRUE(readIconFile(iconFile(3), images, error)) << error;
    ASSERT_TRUE(replaceMainIcon(tree, images, error)) << error;

    // The named group comes first, so it is the main icon: its icon 1 goes, the shared 2 stays.
    EXPECT_EQ(tree.find(id(resource_type::icon), id(1), 0x409)->data, images[0].data);
    // Icon 2 is kept unchanged because group 5 still uses it.
    EXPECT_EQ(tree.find(id(resource_type::icon), id(2), 0x409)->data, Bytes{2});
    const Resource* main = tree.find(id(resource_type::groupIcon), named(u"MAIN"), 0x409);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->data.size(), 6u + 3 * 14);
    std::vector<std::uint16_t> ids;
    for (std::size_t i = 0; i < 3; ++i) {
        ids.push_back(readU16(main->data, 6 + i * 14 + 12));
        // The entries carry each image's size and byte count: widths 16, 32, 64 and a size of 48.
        EXPECT_EQ(main->data[6 + i * 14], 16 << i);
        EXPECT_EQ(readU32(main->data, 6 + i * 14 + 8), 48u);
        EXPECT_EQ(tree.find(id(resource_type::icon), id(ids.back()), 0x409)->data, images[i].data);
    }
    // ID 1 is freed and reused; 2 and 3 are in use, so the next free IDs are 4 and 5. The 5 of the
    // other group is a group ID, not an icon ID.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 4, 5}));
    // The other group keeps its bytes exactly.
    EXPECT_EQ(tree.find(id(resource_type::groupIcon), id(5), 0x409)->data, group({2, 3}));
}

} // namespace
} // namespace vesk::pack
