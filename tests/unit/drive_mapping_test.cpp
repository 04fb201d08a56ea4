// Windows paths read through a drive mapping, as the explanation of a Windows launcher reads them
// on Linux: resolved as Windows resolves them, and never outside the drive's folder.
#ifndef _WIN32
#include "platform/files.h"
#include "platform/posix/host_path.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vesk {
namespace {

// C: is <folder>/drive_c; beside it lies a file that no path of C: may reach.
class DriveMappingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("outside/secret.txt", "not on C:");
        folder.write("drive_c/Program Files/Java/release", "JAVA_VERSION=\"17\"");
        folder.write("drive_c/outside/inside.txt", "on C:");
        driveC = (folder.path() / "drive_c").string();
    }

    testing::TempFolder folder;
    std::string driveC;
};

TEST_F(DriveMappingTest, ResolvesDotsAsWindowsDoesWithinTheDrive) {
    const platform::DriveMapping drives({{u'C', fromUtf8(driveC)}, {u'Z', u"/"}});
    const struct {
        const char16_t* path;
        std::string expected; // after the drive's folder
    } cases[] = {
        {u"C:\\..\\outside", "/outside"}, // ".." at the root stays there
        {u"C:\\..\\..\\..\\outside\\secret.txt", "/outside/secret.txt"},
        {u"C:\\Program Files\\..\\..\\outside", "/outside"},
        {u"C:\\missing\\..\\PROGRAM FILES\\java\\.\\release", "/Program Files/Java/release"},
        {u"C:\\.\\Program Files\\\\Java", "/Program Files/Java"},
        {u"C:\\Program Files\\Java\\..", "/Program Files"},
        {u"C:\\Program Files\\Java\\..\\", "/Program Files/"},
        {u"C:\\..", ""},
        {u"C:\\.", ""},
        {u"C:\\", "/"},
        {u"c:/program files/java/release", "/Program Files/Java/release"},
        {u"C:\\missing\\Program Files", "/missing/Program Files"}, // spelt as written below a missing folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::hostPath(c.path), driveC + c.expected) << toUtf8(c.path);
    // Z: is the root of this machine, which ".." does not leave either.
    EXPECT_EQ(platform::hostPath(u"Z:\\.."), "/");
    EXPECT_EQ(platform::hostPath(u"Z:\\tmp\\..\\..\\etc"), "/etc");
    // Read through the mapping: the file beside the drive's folder stays out of reach.
    EXPECT_EQ(platform::readFileStart(u"C:\\..\\outside\\secret.txt", 100), std::nullopt);
    EXPECT_FALSE(platform::fileExists(u"C:\\..\\outside\\secret.txt"));
    EXPECT_EQ(platform::readFileStart(u"C:\\..\\outside\\inside.txt", 100), std::optional<std::string>("on C:"));
}

// A path of over a million characters, of many names or of names taken back with "..", is
// resolved in one pass. Building the path again for each of its names took most of a minute at
// this length; one pass takes a fraction of a second, so the bound leaves room for sanitized
// builds on a shared machine and still fails the quadratic cost.
TEST_F(DriveMappingTest, ResolvesLongPathsInOnePass) {
    const platform::DriveMapping drives({{u'C', fromUtf8(driveC)}});
    constexpr std::size_t names = 500000;
    WideString deep = u"C:\\Program Files", back = u"C:\\Program Files";
    std::string deepExpected = driveC + "/Program Files";
    for (std::size_t i = 0; i < names; ++i) {
        deep += u"\\ab";
        deepExpected += "/ab";
        if (i % 2 == 0)
            back += u"\\Java\\..";
    }
    const struct {
        const char* what;
        WideString path;
        std::string expected;
    } cases[] = {
        {"many names", deep, deepExpected},
        {"names taken back", back + u"\\java", driveC + "/Program Files/Java"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(platform::hostPath(c.path) == c.expected) << c.what; // not printed: a megabyte each
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
    }
}

} // namespace
} // namespace vesk
#endif
