/*
 * Checks how the native library path and the executable search path for the VM are built. The
 * inputs are the configured folders, the application folder, the inherited values and the folders
 * around the VM library. Windows results are templates that name the inherited variable as %name%.
 * POSIX results are finished lists with the inherited value passed in. A configured list loses its
 * trailing separator, and on POSIX every empty element is dropped.
 */
#include "jvm/native_paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

// Cutting n components removes the text after the last n separators; with fewer separators than n
// the path stays unchanged.
TEST(NativePathsTest, ComponentsAreCutAtTheLastSeparator) {
    EXPECT_EQ(withoutLastComponents(u"C:\\Java\\jre\\bin\\client\\jvm.dll", 2, PathStyle::windows),
              u"C:\\Java\\jre\\bin");
    EXPECT_EQ(withoutLastComponents(u"C:\\Java\\jre\\bin\\client\\jvm.dll", 3, PathStyle::windows), u"C:\\Java\\jre");
    EXPECT_EQ(withoutLastComponents(u"jvm.dll", 3, PathStyle::windows), u"jvm.dll");
    EXPECT_EQ(withoutLastComponents(u"/opt/jdk/lib/server/libjvm.so", 3, PathStyle::posix), u"/opt/jdk");
}

// The order is the configured path without its trailing ';', then the application folder (an empty
// one still leaves an empty element), the inherited variable, the runtime lib folder three
// components above jvm.dll, and '.' last.
TEST(NativePathsTest,
     WindowsLibraryPathListsConfiguredFoldersTheApplicationTheOldPathTheRuntimeLibAndLastTheCurrentFolder) {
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativeLibraryPathTemplate(c.libraryPath, c.applicationFolder, c.library, c.variable, c.style),
                  c.expected);
}

// The runtime bin folder is jvm.dll's path minus two components; an empty system path is left out
// together with its separator.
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

// Runs of separators collapse, and leading or trailing ones vanish.
TEST(NativePathsTest, EmptyElementsAreLeftOut) {
    EXPECT_EQ(withoutEmptyElements(u"", PathStyle::posix), u"");
    EXPECT_EQ(withoutEmptyElements(u":::", PathStyle::posix), u"");
    EXPECT_EQ(withoutEmptyElements(u":a::b:", PathStyle::posix), u"a:b");
    EXPECT_EQ(withoutEmptyElements(u"a:.:b", PathStyle::posix), u"a:.:b"); // a "." someone wrote stays
}

// On POSIX the VM's own search follows the application's folders, and nothing stands for the
// current folder: not ".", not an empty element, not the folders of PATH.
TEST(NativePathsTest, PosixLibraryPathKeepsTheLinuxVmsSearchAndNoCurrentFolder) {
    // The Linux VM's own search folders, which the cases below check only for order and
    // membership.
    const WideString vm = linuxVmLibraryFolders;
    struct Case {
        const char16_t* libraryPath;
        const char16_t* applicationFolder;
        const char16_t* loaderPath;
        WideString expected;
    };
    // Empty elements of both the configured path and the loader path vanish; a missing application
    // folder is skipped rather than left as an empty element.
    const Case cases[] = {
        {u"/opt/native", u"/opt/app/", u"", u"/opt/native:/opt/app/:" + vm + u":/usr/lib/jvm/jdk/lib"},
        {u"/opt/native:", u"/opt/app/", u"/x::/y", u"/opt/native:/opt/app/:/x:/y:" + vm + u":/usr/lib/jvm/jdk/lib"},
        {u"a::b", u"/opt/app/", u":", u"a:b:/opt/app/:" + vm + u":/usr/lib/jvm/jdk/lib"},
        {u":/opt/native", u"", u"/x:", u"/opt/native:/x:" + vm + u":/usr/lib/jvm/jdk/lib"}, // no launcher folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(posixNativeLibraryPath(c.libraryPath, c.applicationFolder, c.loaderPath,
                                         u"/usr/lib/jvm/jdk/lib/server/libjvm.so"),
                  c.expected)
            << toUtf8(c.libraryPath) << " / " << toUtf8(c.loaderPath);
    // The VM's own folders, as OpenJDK's and Debian's builds list them, each list in its order.
    const auto position = [&vm](const char16_t* folder) {
        // Colons on both sides make a folder match only as a whole element, so "/lib" is not found
        // inside "/usr/lib".
        return (u":" + vm + u":").find(u":" + WideString(folder) + u":");
    };
    for (const auto& order :
         {std::vector<const char16_t*>{u"/usr/java/packages/lib", u"/usr/lib64", u"/lib64", u"/lib", u"/usr/lib"},
          std::vector<const char16_t*>{u"/usr/java/packages/lib", u"/usr/lib/x86_64-linux-gnu/jni",
                                       u"/lib/x86_64-linux-gnu", u"/usr/lib/x86_64-linux-gnu", u"/usr/lib/jni", u"/lib",
                                       u"/usr/lib"}})
        for (std::size_t i = 1; i < order.size(); ++i) {
            // Every folder must appear, and after the folder listed before it.
            ASSERT_NE(position(order[i]), WideString::npos) << toUtf8(order[i]);
            EXPECT_LT(position(order[i - 1]), position(order[i])) << toUtf8(order[i]);
        }
}

// The runtime's folder two components above libjvm.so: its lib folder on a POSIX runtime.
TEST(NativePathsTest, PosixSearchPathHasNoEmptyElement) {
    // The order is the system path, the inherited PATH, then the runtime lib folder two components
    // above libjvm.so, with empty elements from either list dropped.
    struct Case {
        const char16_t* systemPath;
        const char16_t* oldPath;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"/tools", u"/usr/bin:/bin", u"/tools:/usr/bin:/bin:/usr/lib/jvm/jdk/lib"},
        {u"/tools:", u"/usr/bin", u"/tools:/usr/bin:/usr/lib/jvm/jdk/lib"},
        {u"", u"", u"/usr/lib/jvm/jdk/lib"}, // PATH empty or unset
        {u"", u"/usr/bin::/bin:", u"/usr/bin:/bin:/usr/lib/jvm/jdk/lib"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posixSearchPath(c.systemPath, c.oldPath, u"/usr/lib/jvm/jdk/lib/server/libjvm.so"), c.expected)
            << toUtf8(c.systemPath) << " / " << toUtf8(c.oldPath);
}

} // namespace
} // namespace vesk
