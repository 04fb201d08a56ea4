/*
 * Checks how a file value from the settings is placed beside the launcher, and how paths are
 * classed as full or drive-relative under both path styles. A relative value is joined to the
 * launcher's folder, with a leading separator in the value serving as the joint. A full,
 * drive-relative or empty value comes back unchanged.
 */
#include "shared/launcher_location.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(LauncherLocationTest, FilesNamedRelativelyAreTakenFromTheLaunchersFolder) {
    struct Case {
        const char16_t* value;
        PathStyle style;
        const char16_t* expected;
    };
    // The folder here is C:\Apps\Acme; each relative case below is that folder, a separator and
    // the value.
    const char16_t* const windowsLauncher = u"C:\\Apps\\Acme\\Acme.exe";
    const Case cases[] = {
        {u"Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\Acme64.exe"},
        {u"bin\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\bin\\Acme64.exe"},
        {u"bin/splash.bmp", PathStyle::windows, u"C:\\Apps\\Acme\\bin/splash.bmp"},
        {u"..\\Shared\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\..\\Shared\\Acme64.exe"},
        {u".\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\.\\Acme64.exe"},
        // A leading separator names the launcher's folder, as in Class Path, not the current drive's root.
        {u"\\Acme64\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\Acme64\\Acme64.exe"},
        {u"/Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme/Acme64.exe"},
        // Full values stay as the vendor wrote them; so does a drive-relative one, which is refused
        // where it is used.
        {u"D:\\Acme64\\Acme64.exe", PathStyle::windows, u"D:\\Acme64\\Acme64.exe"},
        {u"d:/acme64.exe", PathStyle::windows, u"d:/acme64.exe"},
        {u"\\\\server\\share\\Acme64.exe", PathStyle::windows, u"\\\\server\\share\\Acme64.exe"},
        {u"C:Acme64.exe", PathStyle::windows, u"C:Acme64.exe"},
        {u"C:", PathStyle::windows, u"C:"},
        {u"", PathStyle::windows, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(besideLauncher(c.value, windowsLauncher, c.style), c.expected) << toUtf8(c.value);

    // On POSIX the folder is joined with a slash, and a value that starts with one is full and
    // kept.
    EXPECT_EQ(besideLauncher(u"acme64", u"/opt/acme/acme", PathStyle::posix), u"/opt/acme/acme64");
    EXPECT_EQ(besideLauncher(u"images/splash.gif", u"/opt/acme/acme", PathStyle::posix),
              u"/opt/acme/images/splash.gif");
    EXPECT_EQ(besideLauncher(u"/usr/bin/acme64", u"/opt/acme/acme", PathStyle::posix), u"/usr/bin/acme64");
    // A launcher at a drive's root: its folder is the root itself.
    EXPECT_EQ(besideLauncher(u"\\Acme64.exe", u"C:\\Acme.exe", PathStyle::windows), u"C:\\Acme64.exe");
    // Both forms give a single backslash, because the root folder already ends in one and no
    // second is added.
    EXPECT_EQ(besideLauncher(u"Acme64.exe", u"C:\\Acme.exe", PathStyle::windows), u"C:\\Acme64.exe");
    // On POSIX a backslash is part of a name, not a root.
    EXPECT_EQ(besideLauncher(u"\\acme64", u"/opt/acme/acme", PathStyle::posix), u"/opt/acme/\\acme64");
}

// On Windows, full means a drive letter with either separator, or two leading separators followed
// by a name. A drive letter with no separator after it is drive-relative. A bare double separator,
// three leading separators, or a digit in place of the letter are neither.
TEST(LauncherLocationTest, FullAndDriveRelativePaths) {
    struct Case {
        const char16_t* path;
        PathStyle style;
        bool full;
        bool driveRelative;
    };
    const Case cases[] = {
        {u"C:\\Data", PathStyle::windows, true, false},
        {u"c:/Data", PathStyle::windows, true, false},
        {u"\\\\srv\\share", PathStyle::windows, true, false},
        {u"//srv/share", PathStyle::windows, true, false},
        {u"C:Data", PathStyle::windows, false, true},
        {u"C:", PathStyle::windows, false, true},
        {u"\\Data", PathStyle::windows, false, false},
        {u"\\", PathStyle::windows, false, false},
        {u"\\\\", PathStyle::windows, false, false},
        {u"\\\\\\x", PathStyle::windows, false, false},
        {u"Data", PathStyle::windows, false, false},
        {u"", PathStyle::windows, false, false},
        {u"1:\\Data", PathStyle::windows, false, false},
        {u"/home", PathStyle::posix, true, false},
        {u"home", PathStyle::posix, false, false},
        {u"C:x", PathStyle::posix, false, false},
    };
    // On POSIX only a leading slash makes a path full, and no path is drive-relative, not even
    // "C:x".
    for (const Case& c : cases) {
        EXPECT_EQ(isFullPath(c.path, c.style), c.full) << toUtf8(c.path);
        EXPECT_EQ(isDriveRelative(c.path, c.style), c.driveRelative) << toUtf8(c.path);
    }
}

} // namespace
} // namespace vesk
