/*
 * Tests how the INI path and its per-user copy are derived from the executable's path. The INI
 * sits beside the executable and is named after it. The copy lies under the application data
 * folder, in a product folder and then a product-code subfolder. Both helpers take a PathStyle, so
 * Windows and POSIX naming rules can differ.
 */
#include "config/config_paths.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

TEST(ConfigPathsTest, TheIniTakesTheExecutablesNameUpToItsLastDot) {
    struct Case {
        const char16_t* executable;
        PathStyle style;
        std::optional<WideString> ini;
    };
    const Case cases[] = {
        {u"C:\\Apps\\run.exe", PathStyle::windows, u"C:\\Apps\\run.ini"},
        {u"C:\\Apps\\tool.box\\run", PathStyle::windows, u"C:\\Apps\\tool.ini"},
        {u"C:\\Apps\\archive.tar.exe", PathStyle::windows, u"C:\\Apps\\archive.tar.ini"},
        {u"C:\\Apps\\run", PathStyle::windows, std::nullopt},
        {u"/opt/app/run", PathStyle::posix, u"/opt/app/run.ini"},
        {u"/opt/tool.box/run", PathStyle::posix, u"/opt/tool.box/run.ini"},
        {u"/opt/app/run.bin", PathStyle::posix, u"/opt/app/run.ini"},
    };
    // On Windows the text after the last dot anywhere in the path is replaced, even inside a
    // folder name, so "tool.box\run" gives "tool.ini". A Windows path with no dot has no INI. On
    // POSIX only a dot in the file name counts, and a name without one gets ".ini" appended.
    for (const Case& c : cases)
        EXPECT_EQ(iniPathFor(c.executable, c.style), c.ini) << toUtf8(c.executable);
}

TEST(ConfigPathsTest, ThePerUserCopyLiesInFoldersNamedAfterTheProduct) {
    struct Case {
        const char16_t* appData;
        const char16_t* productName;
        const char16_t* productCode;
        const char16_t* source;
        PathStyle style;
        const char16_t* productFolder;
        const char16_t* file;
    };
    const Case cases[] = {
        {u"C:\\Data", u"Acme: Viewer/2", u"{0F1E}", u"C:\\Apps\\run.exe", PathStyle::windows, u"C:\\Data\\Acme Viewer2",
         u"C:\\Data\\Acme Viewer2\\{0F1E}\\run.ini"},
        {u"C:\\Data", u"A\\?\"|><:/*Z", u"c", u"C:\\Apps\\tool.box\\run", PathStyle::windows, u"C:\\Data\\AZ",
         u"C:\\Data\\AZ\\c\\run.ini"},
        {u"C:\\Data", u"P", u"c", u"archive.tar.exe", PathStyle::windows, u"C:\\Data\\P",
         u"C:\\Data\\P\\c\\archive.tar.ini"},
        {u"C:\\Data", u"", u"{0F1E}", u"C:\\Apps\\run.exe", PathStyle::windows, u"C:\\Data\\",
         u"C:\\Data\\\\{0F1E}\\run.ini"},
        {u"", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"",
         u""}, // no APPDATA: no copy at the drive's root
        // An APPDATA not named in full leans on the current folder or drive: no copy either.
        {u"rel", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"", u""},
        {u"\\", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"", u""},
        {u"\\Data", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"", u""},
        {u"C:Data", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"", u""},
        {u"\\\\", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"", u""},
        {u"rel/data", u"P", u"c", u"/opt/app/run", PathStyle::posix, u"", u""},
        {u"\\\\srv\\home", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"\\\\srv\\home\\P",
         u"\\\\srv\\home\\P\\c\\run.ini"},
        {u"d:/Data", u"P", u"c", u"C:\\Apps\\run.exe", PathStyle::windows, u"d:/Data\\P", u"d:/Data\\P\\c\\run.ini"},
        {u"C:\\Data", u"P", u"c", u"C:\\Apps\\.hidden", PathStyle::windows, u"C:\\Data\\P", u"C:\\Data\\P\\c\\.ini"},
        {u"/home/u/.data", u"Acme: Viewer", u"c", u"/opt/app/run", PathStyle::posix, u"/home/u/.data/Acme Viewer",
         u"/home/u/.data/Acme Viewer/c/run.ini"},
    };
    for (const Case& c : cases) {
        const PerUserLocation location = perUserLocation(c.appData, c.productName, c.productCode, c.source, c.style);
        EXPECT_EQ(location.productFolder, c.productFolder) << toUtf8(c.source);
        EXPECT_EQ(location.file, c.file) << toUtf8(c.source);
    }
}

} // namespace
} // namespace vesk
