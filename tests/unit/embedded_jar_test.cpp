/*
 * Checks that appendEmbeddedJar puts a zipOf archive after a block of filler bytes standing for an
 * image, so that ZIP readers find its entries, and that carriesEmbeddedJar tells such an image
 * apart. The combined bytes are read back through the ZIP records themselves: the end of central
 * directory record, the directory it locates and each entry's local header, each found by its
 * signature and recorded offset.
 */
#include "pack/embedded_jar.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::pack {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::zipOf;

// Little-endian, as every ZIP field is.
std::uint32_t get32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// Reads the combined file as the VM does: the archive's start is where the directory really lies
// less its recorded offset, a local header must begin there, and each entry's local header lies
// at that start plus its recorded offset, with the entry's name.
void expectEntriesFoundAt(const Bytes& file, std::size_t expectedStart, const std::vector<std::string>& names) {
    // The end of central directory record is at least 22 bytes, so the scan starts there and walks
    // back over any comment; with a one-character comment it stops at size - 23.
    std::size_t end = file.size() - 22;
    while (get32(file, end) != 0x06054b50)
        --end;
    // The size at offset 12 leads from the record back to where the directory really lies; the
    // offset at 16 leads from there to the archive's start, which is 1007 for a 7-byte prefix on
    // 1000 bytes.
    const std::size_t directory = end - get32(file, end + 12);
    const std::size_t start = directory - get32(file, end + 16);
    EXPECT_EQ(start, expectedStart);
    ASSERT_EQ(get32(file, start), 0x04034b50u);
    std::size_t entry = directory;
    for (const std::string& name : names) {
        ASSERT_EQ(get32(file, entry), 0x02014b50u) << name;
        // Offset 42 of a directory entry gives its local header's distance from the start; the
        // name follows the header's fixed 30 bytes.
        const std::size_t local = start + get32(file, entry + 42);
        ASSERT_LT(local + 30 + name.size(), file.size()) << name;
        EXPECT_EQ(get32(file, local), 0x04034b50u) << name;
        EXPECT_EQ(std::string(file.data() + local + 30, file.data() + local + 30 + name.size()), name);
        // Steps over the fixed 46 bytes and the name, so this walk holds only while entries carry
        // no extra field or comment.
        entry += 46 + name.size();
    }
}

TEST(EmbeddedJarTest, EntriesAreFoundFromTheDirectorysRealPosition) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}, {"app/Main.class", "not really a class"}};
    struct Case {
        const char* name;
        std::string prefix;
        std::string comment;
    };
    for (const Case& c : {Case{"plain jar", "", ""}, Case{"with a comment", "", "built by hand"},
                          Case{"self-extracting, 7 bytes in front", "STUB...", ""}}) {
        SCOPED_TRACE(c.name);
        Bytes image(1000, 0xCC);
        std::string error;
        ASSERT_TRUE(appendEmbeddedJar(image, zipOf(files, c.prefix, c.comment), error)) << error;
        expectEntriesFoundAt(image, 1000 + c.prefix.size(), {"META-INF/MANIFEST.MF", "app/Main.class"});
        EXPECT_EQ(image[999], 0xCC);
    }
}

// What check asks of an executable that says "Embedded Jar=Yes": a jar after its sections, found
// also once a signature follows it, and never in the image's own bytes.
TEST(EmbeddedJarTest, AJarAfterTheSectionsIsFoundWithOrWithoutASignatureBehindIt) {
    const Bytes jar = zipOf({{"app/Main.class", "x"}});
    Bytes image(1000, 0xCC);
    EXPECT_FALSE(carriesEmbeddedJar(image, 1000));
    Bytes withRecordInside = image;
    withRecordInside.insert(withRecordInside.begin() + 500, jar.begin(), jar.end()); // inside the sections
    // Passing 1000 + jar.size() as the end of the sections places the inserted archive inside
    // them, where it must not count.
    EXPECT_FALSE(carriesEmbeddedJar(withRecordInside, 1000 + jar.size()));
    std::string error;
    ASSERT_TRUE(appendEmbeddedJar(image, jar, error)) << error;
    EXPECT_TRUE(carriesEmbeddedJar(image, 1000));
    image.insert(image.end(), 4096, 0x5A); // a certificate table
    EXPECT_TRUE(carriesEmbeddedJar(image, 1000));
}

TEST(EmbeddedJarTest, CombinedLengthIsEvenAndTheCommentReachesTheEnd) {
    for (std::size_t imageSize : {1000u, 1001u}) {
        for (const std::string comment : {"", "x"}) {
            Bytes image(imageSize, 0);
            std::string error;
            ASSERT_TRUE(appendEmbeddedJar(image, zipOf({{"a", "b"}}, "", comment), error)) << error;
            EXPECT_EQ(image.size() % 2, 0u) << imageSize << " '" << comment << "'";
            std::size_t record = image.size() - 22;
            while (get32(image, record) != 0x06054b50)
                --record;
            const std::size_t commentLength = std::size_t{image[record + 20]} | std::size_t{image[record + 21]} << 8;
            // The comment length must reach the last byte; only the start is compared below, so
            // bytes that make the length even may follow the given text inside the comment.
            EXPECT_EQ(record + 22 + commentLength, image.size());
            EXPECT_EQ(std::string(image.data() + record + 22, image.data() + record + 22 + comment.size()), comment);
        }
    }
}

TEST(EmbeddedJarTest, RefusesWhatItCannotEmbedAndLeavesTheImageAlone) {
    const Bytes good = zipOf({{"a", "b"}});
    Bytes badDirectoryEntry = good;
    // With no comment and one entry named "a", the directory entry takes 46 + 1 bytes just before
    // the 22-byte record, so this is the first byte of its signature.
    badDirectoryEntry[good.size() - 22 - 47] ^= 0xFF; // the directory entry's signature
    Bytes zip64Count = good;
    // Offset 10 of the record is the total entry count; 0xFFFF there is the ZIP64 marker.
    zip64Count[good.size() - 22 + 10] = zip64Count[good.size() - 22 + 11] = 0xFF;
    Bytes directoryLargerThanFile = good;
    // Offset 15 is the high byte of the directory size, so 0x7F makes the recorded directory far
    // larger than the archive.
    directoryLargerThanFile[good.size() - 22 + 15] = 0x7F;
    Bytes cutAfterEnd = good;
    cutAfterEnd.push_back(0); // the record's comment no longer reaches the end

    struct Case {
        const char* name;
        Bytes jar;
        const char* message;
    };
    for (const Case& c :
         {Case{"empty file", {}, "not a zip archive"}, Case{"text file", Bytes(100, 'x'), "not a zip archive"},
          Case{"trailing byte", cutAfterEnd, "not a zip archive"},
          Case{"damaged directory entry", badDirectoryEntry, "central directory is damaged"},
          Case{"directory larger than the file", directoryLargerThanFile, "central directory is damaged"},
          Case{"ZIP64 entry count", zip64Count, "ZIP64"}}) {
        SCOPED_TRACE(c.name);
        Bytes image(64, 0x11);
        std::string error;
        EXPECT_FALSE(appendEmbeddedJar(image, c.jar, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(image, Bytes(64, 0x11));
    }
}

} // namespace
} // namespace vesk::pack
