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
    const char16_t* const windowsLauncher = u"C:\\Apps\\Acme\\Acme.exe";
    const Case cases[] = {
        {u"Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\Acme64.exe"},
        {u"bin\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\bin\\Acme64.exe"},
        {u"bin/splash.bmp", PathStyle::windows, u"C:\\Apps\\Acme\\bin/splash.bmp"},
        {u"..\\Shared\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\..\\Shared\\Acme64.exe"},
        {u".\\Acme64.exe", PathStyle::windows, u"C:\\Apps\\Acme\\.\\Acme64.exe"},
        // Full, rooted and drive-relative values stay as the vendor wrote them.
        {u"D:\\Acme64\\Acme64.exe", PathStyle::windows, u"D:\\Acme64\\Acme64.exe"},
        {u"d:/acme64.exe", PathStyle::windows, u"d:/acme64.exe"},
        {u"\\\\server\\share\\Acme64.exe", PathStyle::windows, u"\\\\server\\share\\Acme64.exe"},
        {u"\\Acme64\\Acme64.exe", PathStyle::windows, u"\\Acme64\\Acme64.exe"},
        {u"C:Acme64.exe", PathStyle::windows, u"C:Acme64.exe"},
        {u"", PathStyle::windows, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(besideLauncher(c.value, windowsLauncher, c.style), c.expected) << toUtf8(c.value);

    EXPECT_EQ(besideLauncher(u"acme64", u"/opt/acme/acme", PathStyle::posix), u"/opt/acme/acme64");
    EXPECT_EQ(besideLauncher(u"images/splash.gif", u"/opt/acme/acme", PathStyle::posix),
              u"/opt/acme/images/splash.gif");
    EXPECT_EQ(besideLauncher(u"/usr/bin/acme64", u"/opt/acme/acme", PathStyle::posix), u"/usr/bin/acme64");
    // On POSIX a backslash is part of a name, not a root.
    EXPECT_EQ(besideLauncher(u"\\acme64", u"/opt/acme/acme", PathStyle::posix), u"/opt/acme/\\acme64");
}

} // namespace
} // namespace vesk
