#include "jvm/class_path.h"

#include "config/settings_model.h"
#include "config/settings_store.h"
#include "core/split_command_line.h"
#include "jvm/archive_cache.h"
#include "jvm/native_paths.h"
#include "jvm/vm_parameters.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

namespace {

WideString expandedSetting(const SettingsStore& store, const Setting<WideString>& declared) {
    const WideString value = readSetting(store, declared);
    return value.empty() ? value : platform::expandEnvironmentStrings(value);
}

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
    } else if (context.overrideWorkingDir && !classPath.empty()) {
        const WideString folder = launcherFolderEntry(executable, style);
        if (!folder.empty())
            classPath += listSeparatorOf(style) + folder;
    }
    return classPath;
}

bool assembleJvmOptions(LaunchContext& context) {
    if (!context.settings)
        return false;
    const SettingsStore& store = *context.settings;

    const WideString classPath = buildClassPath(context, store);
    if (classPath.empty()) {
        ErrorReporter::showError(context.ownerWindow, ErrorReporter::loadMessage(msgClassPathMissing));
        return false;
    }
    StringList options{u"-Djava.class.path=" + classPath};
    appendVmParameters(context, readSetting(store, setting::virtualMachineParameters), options);
    for (const WideString& option : options)
        context.vm.jvmOptions.push_back(platform::toAnsi(platform::expandEnvironmentStrings(option)));
    addClassDataSharing(context, classPath);

    context.outputFile = expandedSetting(store, setting::outputFile);
    context.errorFile = expandedSetting(store, setting::errorFile);
    context.extraCommandLine = expandedSetting(store, setting::cmd);
    for (WideString& token : splitCommandLine(context.extraCommandLine))
        if (!token.empty())
            context.arguments.push_back(std::move(token));
    if (trace::enabled())
        traceJvmOptions(context, classPath);
    return true;
}

void traceJvmOptions(const LaunchContext& context, const WideString& classPath) {
    trace::line({u"class path: ", classPath});
    for (const std::string& option : context.vm.jvmOptions)
        trace::line({u"VM option: ", platform::fromAnsi(option)});
    trace::line({u"main class: ", replaceAll(context.mainClass, u'/', u'.')});
    for (const WideString& argument : context.arguments)
        trace::line({u"argument: ", argument});
}

} // namespace vesk
