// The host's profile functions on real files.
#include "platform/profile.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vesk {
namespace {

// Opens the file in binary mode so the tests see the raw bytes, including the "\r\n" line ends and
// any byte order mark. A file that cannot be opened gives an empty string.
std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The platform functions take a WideString, so the path goes through its narrow form and fromUtf8.
WideString widePath(const std::filesystem::path& path) { return fromUtf8(path.string()); }

// Section and key names match regardless of case, so "s" and "K" find "[S]" and "k". A missing
// key, a missing file and a path that names a folder each read as an empty string.
TEST(PosixProfileTest, MissingFileFolderOrKeyReadsEmpty) {
    testing::TempFolder folder;
    const auto ini = folder.write("a.ini", "[S]\nk=v\n");
    EXPECT_EQ(platform::readProfileString(widePath(ini), u"s", u"K"), u"v");
    EXPECT_EQ(platform::readProfileString(widePath(ini), u"S", u"other"), u"");
    EXPECT_EQ(platform::readProfileString(widePath(folder.path() / "missing.ini"), u"S", u"k"), u"");
    EXPECT_EQ(platform::readProfileString(widePath(folder.path()), u"S", u"k"), u"");
}

// The first write creates the file with CRLF line ends and the value in UTF-8 (ä becomes C3 A4).
// The second write names the section and key in other cases. It replaces the value in place and
// keeps the spelling the file already had.
TEST(PosixProfileTest, WritingCreatesTheFileInTheHostCodePage) {
    testing::TempFolder folder;
    const auto ini = folder.path() / "new.ini";
    ASSERT_TRUE(
        platform::writeProfileString(widePath(ini), u"Java Runtime Environment", u"JRE Path", u"/opt/j\u00e4va"));
    EXPECT_EQ(readBytes(ini), "[Java Runtime Environment]\r\nJRE Path=/opt/j\xc3\xa4va\r\n");
    ASSERT_TRUE(platform::writeProfileString(widePath(ini), u"java runtime environment", u"jre path", u"/opt/b"));
    EXPECT_EQ(readBytes(ini), "[Java Runtime Environment]\r\nJRE Path=/opt/b\r\n");
}

// A write into a folder that does not exist fails and does not create that folder. A write to a
// path that is itself a folder also fails.
TEST(PosixProfileTest, WritingIntoAMissingFolderFails) {
    testing::TempFolder folder;
    const auto ini = folder.path() / "no such folder" / "a.ini";
    EXPECT_FALSE(platform::writeProfileString(widePath(ini), u"S", u"k", u"v"));
    EXPECT_FALSE(std::filesystem::exists(ini.parent_path()));
    EXPECT_FALSE(platform::writeProfileString(widePath(folder.path()), u"S", u"k", u"v"));
}

// The second read returns the rewritten value, so no read answers from what an earlier read saw.
TEST(PosixProfileTest, EveryReadSeesTheFileAsItIsNow) {
    testing::TempFolder folder;
    const auto ini = folder.write("a.ini", "[S]\r\nk=first\r\n");
    EXPECT_EQ(platform::readProfileString(widePath(ini), u"S", u"k"), u"first");
    folder.write("a.ini", "[S]\r\nk=second\r\n");
    EXPECT_EQ(platform::readProfileString(widePath(ini), u"S", u"k"), u"second");
}

// A file that begins with FF FE is written back in UTF-16LE. The new key and value are added as
// little-endian units: 043A as 3A 04 and 4E2D as 2D 4E.
TEST(PosixProfileTest, AUtf16FileStaysUtf16) {
    testing::TempFolder folder;
    // The length is given explicitly because the bytes hold zeros, which would end a string built
    // from a plain C string.
    const auto ini = folder.write("u.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
    ASSERT_TRUE(platform::writeProfileString(widePath(ini), u"S", u"\u043a", u"\u4e2d"));
    EXPECT_EQ(readBytes(ini), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0\x3a\x04=\0\x2d\x4e\r\0\n\0", 22));
    // Lower-case "s" and upper-case Cyrillic 041A find "[S]" and the key 043A. Case is therefore
    // ignored beyond ASCII here too.
    EXPECT_EQ(platform::readProfileString(widePath(ini), u"s", u"\u041a"), u"\u4e2d");
}

} // namespace
} // namespace vesk
