/*
 * Tests the path helpers behind class path expansion. They tell absolute class path pieces from
 * relative ones and turn a piece into a search pattern plus the prefix that found names are joined
 * to. They also turn the launcher's own path into a class path entry and list the parent folders
 * of a file path that need creating. Every helper takes a PathStyle, so Windows and POSIX rules
 * are checked side by side.
 */
#include "jvm/class_path.h"
#include "jvm/stream_redirection.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ClassPathTest, PiecesAreAbsoluteByDriveUncOrRoot) {
    struct Case {
        const char16_t* piece;
        PathStyle style;
        bool absolute;
    };
    const Case cases[] = {
        {u"C:\\Lib\\a.jar", PathStyle::windows, true},
        {u"C:*.jar", PathStyle::windows, true},
        {u"\\\\server\\share\\a.jar", PathStyle::windows, true},
        {u"\\lib\\a.jar", PathStyle::windows, false},
        {u"a", PathStyle::windows, false},
        {u"%LIB%\\a.jar", PathStyle::windows, false},
        {u"/opt/lib/a.jar", PathStyle::posix, true},
        {u"lib/a.jar", PathStyle::posix, false},
    };
    // A drive letter with a colon counts as absolute even without a separator after it, and so
    // does a UNC path. A path rooted with only "\" depends on the current drive and does not
    // count. Variables such as %LIB% are not expanded.
    for (const Case& c : cases)
        EXPECT_EQ(isAbsolutePiece(c.piece, c.style), c.absolute) << toUtf8(c.piece);
}

TEST(ClassPathTest, SearchPatternAndPrefixOfAPiece) {
    struct Case {
        const char16_t* piece;
        PathStyle style;
        const char16_t* pattern;
        const char16_t* prefix;
    };
    const Case cases[] = {
        {u"\\lib\\*.jar", PathStyle::windows, u"C:\\App\\lib\\*.jar", u"C:\\App\\lib\\"},
        {u"\\*.jar", PathStyle::windows, u"C:\\App\\*.jar", u"C:\\App\\"},
        {u"app.jar", PathStyle::windows, u"C:\\Appapp.jar", u"C:\\App"},
        {u"C:*.jar", PathStyle::windows, u"C:*.jar", u""},
        {u"D:\\ext\\*.jar", PathStyle::windows, u"D:\\ext\\*.jar", u"D:\\ext\\"},
        // Windows takes either slash: the folder part ends at the last of them, spelt with "\".
        {u"/lib/*.jar", PathStyle::windows, u"C:\\App\\lib\\*.jar", u"C:\\App\\lib\\"},
        {u"/lib\\sub/app.jar", PathStyle::windows, u"C:\\App\\lib\\sub\\app.jar", u"C:\\App\\lib\\sub\\"},
        {u"\\lib/*.jar", PathStyle::windows, u"C:\\App\\lib\\*.jar", u"C:\\App\\lib\\"},
        {u"lib/app.jar", PathStyle::windows, u"C:\\Applib\\app.jar", u"C:\\Applib\\"},
        {u"D:/ext/*.jar", PathStyle::windows, u"D:\\ext\\*.jar", u"D:\\ext\\"},
        {u"\\\\?\\D:\\ext/*.jar", PathStyle::windows, u"\\\\?\\D:\\ext/*.jar", u"\\\\?\\D:\\"},
        {u"lib\\a/*.jar", PathStyle::posix, u"/opt/app/lib\\a/*.jar", u"/opt/app/lib\\a/"},
        {u"lib/*.jar", PathStyle::posix, u"/opt/app/lib/*.jar", u"/opt/app/lib/"},
        {u"app.jar", PathStyle::posix, u"/opt/app/app.jar", u"/opt/app/"},
        {u"/ext/*.jar", PathStyle::posix, u"/ext/*.jar", u"/ext/"},
    };
    // Rooted pieces are joined to the end of the folder, and on Windows any mix of slashes becomes
    // "\". The prefix runs through the last separator, so a found name can be appended to it.
    // Pieces with a drive keep it, and a drive with no separator, "C:*.jar", has an empty prefix.
    // A "\\?\" path is kept as written, slashes included, and its prefix ends at the last
    // backslash. On POSIX a backslash is an ordinary character.
    for (const Case& c : cases) {
        const WideString folder = c.style == PathStyle::windows ? u"C:\\App" : u"/opt/app";
        const PieceSearch search = pieceSearch(c.piece, folder, c.style);
        EXPECT_EQ(search.pattern, c.pattern) << toUtf8(c.piece);
        EXPECT_EQ(search.prefix, c.prefix) << toUtf8(c.piece);
    }
}

TEST(ClassPathTest, LauncherFolderAsAClassPathEntry) {
    struct Case {
        const char16_t* executable;
        PathStyle style;
        const char16_t* entry;
    };
    const Case cases[] = {
        {u"C:\\Apps\\Acme\\acme.exe", PathStyle::windows, u"C:\\Apps\\Acme"},
        {u"C:\\acme.exe", PathStyle::windows, u"C:\\"}, // "C:" alone is the drive's current directory
        {u"\\\\server\\share\\acme.exe", PathStyle::windows, u"\\\\server\\share"},
        {u"acme.exe", PathStyle::windows, u""},
        {u"", PathStyle::windows, u""},
        {u"/opt/acme/run", PathStyle::posix, u"/opt/acme"},
        {u"/run", PathStyle::posix, u"/"},
    };
    // The entry is the executable's folder without a trailing separator. At a root the separator
    // stays, giving "C:\" and "/". A bare file name or an empty path gives no entry.
    for (const Case& c : cases)
        EXPECT_EQ(launcherFolderEntry(c.executable, c.style), c.entry) << toUtf8(c.executable);
}

TEST(ClassPathTest, ParentFoldersOfDriveUncLongAndRelativePaths) {
    struct Case {
        const char16_t* path;
        PathStyle style;
        StringList folders;
    };
    const Case cases[] = {
        {u"C:\\Logs\\App\\out.txt", PathStyle::windows, {u"C:\\Logs", u"C:\\Logs\\App"}},
        {u"C:\\out.txt", PathStyle::windows, {}},
        {u"\\\\server\\share\\logs\\out.txt", PathStyle::windows, {u"\\\\server\\share", u"\\\\server\\share\\logs"}},
        {u"\\\\?\\C:\\Logs\\out.txt", PathStyle::windows, {u"\\\\?\\C:\\Logs"}},
        {u"logs\\out.txt", PathStyle::windows, {}},
        {u"a\\b\\out.txt", PathStyle::windows, {u"a\\b"}},
        {u"\\dir\\sub\\out.txt", PathStyle::windows, {u"dir\\sub"}},
        {u"C:\\a\\\\b\\f.txt", PathStyle::windows, {u"C:\\a", u"C:\\a\\", u"C:\\a\\\\b"}},
        {u"/tmp/a/b/out.txt", PathStyle::posix, {u"/tmp/a", u"/tmp/a/b"}},
        {u"logs/out.txt", PathStyle::posix, {}},
    };
    // Folders come outermost first and stop before the file name. A drive root and a "\\?\C:"
    // prefix are never listed, while a UNC share is. For relative and "\"-rooted paths the first
    // folder is skipped and a leading separator is dropped, so "a\b\out.txt" gives only "a\b". A
    // doubled separator yields an extra entry ending in it.
    for (const Case& c : cases) {
        const ParentFolders found = parentFoldersToCreate(c.path, c.style);
        StringList folders;
        for (std::size_t i = 0; i < found.ends.size(); ++i)
            folders.push_back(found.folder(i));
        EXPECT_EQ(folders, c.folders) << toUtf8(c.path);
    }
}

} // namespace
} // namespace vesk
