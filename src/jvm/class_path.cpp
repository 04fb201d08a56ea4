#include "jvm/class_path.h"

#include "config/settings_model.h"
#include "config/settings_store.h"
#include "platform/files.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

namespace {

// Windows takes "/" as a separator too, so a piece written either way names the same files and
// gives the same entries. A "\\?\" piece goes to the file system verbatim, where "/" is no
// separator, and stays as written; POSIX has only "/".
WideString withNativeSeparators(const WideString& piece, PathStyle style) {
    if (style == PathStyle::posix || piece.starts_with(u"\\\\?\\"))
        return piece;
    return replaceAll(piece, u'/', u'\\');
}

} // namespace

bool isAbsolutePiece(const WideString& piece, PathStyle style) {
    if (style == PathStyle::posix)
        return !piece.empty() && piece.front() == u'/';
    return piece.size() >= 2 && (piece[1] == u':' || (piece[0] == u'\\' && piece[1] == u'\\'));
}

WideString launcherFolderEntry(const WideString& executable, PathStyle style) {
    const WideString withSeparator = launcherFolderWithSeparator(executable, style);
    if (withSeparator.size() <= 1 || withSeparator[withSeparator.size() - 2] == u':')
        return withSeparator;
    return withSeparator.substr(0, withSeparator.size() - 1);
}

PieceSearch pieceSearch(const WideString& piece, const WideString& applicationFolder, PathStyle style) {
    const char16_t separator = separatorOf(style);
    const WideString searched = withNativeSeparators(piece, style);
    const std::size_t lastSeparator = searched.rfind(separator);
    const WideString pieceFolder =
        lastSeparator == WideString::npos ? WideString() : searched.substr(0, lastSeparator + 1);
    if (isAbsolutePiece(piece, style))
        return {searched, pieceFolder};
    const WideString base = style == PathStyle::posix ? applicationFolder + separator : applicationFolder;
    return {base + searched, base + pieceFolder};
}

void expandClassPathPiece(const WideString& piece, const WideString& applicationFolder, WideString& classPath,
                          PathStyle style) {
    const PieceSearch search = pieceSearch(piece, applicationFolder, style);
    const StringList names = platform::findFiles(search.pattern);
    if (names.empty()) // dropped without a message; only the trace says so
        trace::line({u"class path piece ", piece, u": dropped: matches nothing at ", search.pattern});
    for (const WideString& name : names)
        classPath += search.prefix + name + listSeparatorOf(style);
}

WideString buildClassPath(const LaunchContext& context, const SettingsStore& settings) {
    WideString executable;
    getModulePath(context, executable); // empty when it cannot be had: no folder, no embedded jar
    const PathStyle style = launcherPathStyle(context);
    const WideString applicationFolder = launcherFolder(executable, style);
    WideString classPath;
    for (const WideString& piece : readSetting(settings, setting::classPath)) {
        if (piece.empty())
            continue; // ";;" names nothing: it is skipped rather than searched as the folder itself
        if (isAbsolutePiece(piece, style) && piece.find(u'*') == WideString::npos)
            classPath += piece + listSeparatorOf(style);
        else
            expandClassPathPiece(piece, applicationFolder, classPath, style);
    }
    // Every entry was written with a separator after it. The VM reads an empty last element as
    // the current directory, where a class planted by whoever chose the working directory would
    // be found: the list ends with its last entry instead.
    if (!classPath.empty())
        classPath.pop_back();
    // An executable path that could not be read adds nothing, not an empty element.
    if (readSetting(settings, setting::embeddedJar) && !executable.empty()) {
        if (!classPath.empty())
            classPath += listSeparatorOf(style);
        classPath += executable;
    } else if (context.application->overrideWorkingDir && !classPath.empty()) {
        const WideString folder = launcherFolderEntry(executable, style);
        if (!folder.empty())
            classPath += listSeparatorOf(style) + folder;
    }
    return classPath;
}

} // namespace vesk
