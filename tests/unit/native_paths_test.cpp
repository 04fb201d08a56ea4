#include "jvm/native_paths.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(NativePathsTest, ComponentsAreCutAtTheLastSeparator) {
    EXPECT_EQ(withoutLastComponents(u"C:\\Java\\jre\\bin\\client\\jvm.dll", 2, PathStyle::windows),
              u"C:\\Java\\jre\\bin");
    EXPECT_EQ(withoutLastComponents(u"C:\\Java\\jre\\bin\\client\\jvm.dll", 3, PathStyle::windows), u"C:\\Java\\jre");
    EXPECT_EQ(withoutLastComponents(u"jvm.dll", 3, PathStyle::windows), u"jvm.dll");
    EXPECT_EQ(withoutLastComponents(u"/opt/jdk/lib/server/libjvm.so", 3, PathStyle::posix), u"/opt/jdk");
}

TEST(NativePathsTest, LibraryPathListsConfiguredFoldersTheApplicationTheOldPathTheRuntimeLibAndLastTheCurrentFolder) {
    struct Case {
        const char16_t* libraryPath;
        PathStyle style;
        const char16_t* applicationFolder;
        const char16_t* library;
        const char16_t* variable;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:\\Native", PathStyle::windows, u"C:\\App\\", u"C:\\Java\\jre\\bin\\client\\jvm.dll", u"Path",
         u"C:\\Native;C:\\App\\;%Path%;C:\\Java\\jre\\lib;."},
        {u"C:\\Native;", PathStyle::windows, u"C:\\App\\", u"C:\\Java\\jre\\bin\\client\\jvm.dll", u"Path",
         u"C:\\Native;C:\\App\\;%Path%;C:\\Java\\jre\\lib;."},
        {u"%APPDATA%\\Native", PathStyle::windows, u"", u"C:\\J\\bin\\server\\jvm.dll", u"Path",
         u"%APPDATA%\\Native;;%Path%;C:\\J\\lib;."},
        {u"/opt/native", PathStyle::posix, u"/opt/app/", u"/usr/lib/jvm/jdk/lib/server/libjvm.so", u"PATH",
         u"/opt/native:/opt/app/:%PATH%:/usr/lib/jvm/jdk/lib:."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativeLibraryPathTemplate(c.libraryPath, c.applicationFolder, c.library, c.variable, c.style),
                  c.expected);
}

TEST(NativePathsTest, SearchPathPutsSystemPathFirstAndTheRuntimeBinLast) {
    struct Case {
        const char16_t* systemPath;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:\\Tools", u"C:\\Tools;%Path%;C:\\Java\\jre\\bin"},
        {u"C:\\Tools;", u"C:\\Tools;%Path%;C:\\Java\\jre\\bin"},
        {u"", u"%Path%;C:\\Java\\jre\\bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchPathTemplate(c.systemPath, u"C:\\Java\\jre\\bin\\client\\jvm.dll", u"Path", PathStyle::windows),
                  c.expected);
}

} // namespace
} // namespace vesk
