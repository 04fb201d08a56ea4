/*
 * Builds the two lists the VM uses to find native code: the java.library.path option and the
 * process search path variable. prepareNativePaths picks the rules by launcher path style. A
 * Windows launcher builds a template that refers to the old search path as a %variable% and lets
 * environment expansion fill it in; a POSIX one expands only the settings, reads the old variables
 * itself and strips empty elements. The library path is computed before the search path variable
 * is replaced, so both name its old value.
 */
#include "jvm/native_paths.h"

#include "jvm/runtime_environment.h"
#include "platform/environment.h"
#include "platform/locale.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"

namespace vesk {

namespace {

WideString reference(const WideString& variable) { return u"%" + variable + u"%"; }

} // namespace

// "C:\Java\jre\bin\server\jvm.dll" loses "\jvm.dll", "\server" and "\bin" with count 3, giving
// "C:\Java\jre", to which "\lib" is added; with count 2 it stops at "C:\Java\jre\bin".
WideString withoutLastComponents(WideString path, int count, PathStyle style) {
    for (int i = 0; i < count; ++i) {
        const std::size_t separator = path.rfind(separatorOf(style));
        if (separator == WideString::npos)
            break;
        path.resize(separator);
    }
    return path;
}

WideString nativeLibraryPathTemplate(const WideString& libraryPath, const WideString& applicationFolder,
                                     const WideString& jvmLibraryPath, const WideString& searchPathVariable,
                                     PathStyle style) {
    const char16_t list = listSeparatorOf(style);
    WideString text = libraryPath;
    // A separator is added only when Library Path does not already end with one, so no empty
    // element comes between it and the folder.
    if (text.empty() || text.back() != list)
        text += list;
    text += applicationFolder;
    text += list;
    text += reference(searchPathVariable);
    text += list;
    text += withoutLastComponents(jvmLibraryPath, 3, style) + separatorOf(style) + u"lib";
    // The current folder comes last, where the VM's own default puts it: a library the application
    // expects on Path cannot be planted in the folder of a document the user opened.
    text += list;
    text += u'.';
    return text;
}

WideString searchPathTemplate(const WideString& systemPath, const WideString& jvmLibraryPath,
                              const WideString& searchPathVariable, PathStyle style) {
    const char16_t list = listSeparatorOf(style);
    WideString text = systemPath;
    // An empty System Path adds no separator, so the list then starts with the old search path's
    // reference instead of an empty element.
    if (!text.empty() && text.back() != list)
        text += list;
    text += reference(searchPathVariable) + list;
    text += withoutLastComponents(jvmLibraryPath, 2, style);
    return text;
}

WideString withoutEmptyElements(const WideString& list, PathStyle style) {
    const char16_t separator = listSeparatorOf(style);
    WideString result;
    std::size_t start = 0;
    // Testing start against size itself lets a trailing separator's empty last element be seen and
    // skipped: ":a::b:" gives "a:b".
    while (start <= list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == WideString::npos)
            end = list.size();
        if (end > start) {
            if (!result.empty())
                result += separator;
            result.append(list, start, end - start);
        }
        start = end + 1;
    }
    return result;
}

WideString posixNativeLibraryPath(const WideString& expandedLibraryPath, const WideString& applicationFolder,
                                  const WideString& loaderPath, const WideString& jvmLibraryPath) {
    constexpr PathStyle style = PathStyle::posix;
    const char16_t list = listSeparatorOf(style);
    // An unset LD_LIBRARY_PATH or an empty setting leaves an empty element here, which the filter
    // removes rather than let it stand for the current folder.
    return withoutEmptyElements(expandedLibraryPath + list + applicationFolder + list + loaderPath + list +
                                    linuxVmLibraryFolders + list + withoutLastComponents(jvmLibraryPath, 3, style) +
                                    separatorOf(style) + u"lib",
                                style);
}

WideString posixSearchPath(const WideString& expandedSystemPath, const WideString& oldPath,
                           const WideString& jvmLibraryPath) {
    constexpr PathStyle style = PathStyle::posix;
    const char16_t list = listSeparatorOf(style);
    return withoutEmptyElements(
        expandedSystemPath + list + oldPath + list + withoutLastComponents(jvmLibraryPath, 2, style), style);
}

void prepareNativePaths(LaunchContext& context) {
    // Called before any expansion below, so references to the variables it sets expand to their
    // new values.
    setRuntimeEnvironment(context);
    const WideString pathVariable = platform::searchPathVariable();
    const PathStyle style = launcherPathStyle(context);
    // Each launcher keeps what its own system's VM and loader search. A Windows launcher follows
    // the launcher's rules, wherever it is explained; a POSIX one reads the variables itself, so
    // that an unset or empty one adds no element, and an expanded value is never expanded again.
    const bool windowsRules = style == PathStyle::windows;
    const ApplicationSettings& application = *context.application;
    if (!application.libraryPath.empty()) {
        WideString executable;
        getModulePath(context, executable); // a path that cannot be had leaves the folder empty
        const WideString applicationFolder = launcherFolderWithSeparator(executable, style);
        const WideString libraryPath =
            windowsRules
                ? platform::expandEnvironmentStrings(nativeLibraryPathTemplate(
                      application.libraryPath, applicationFolder, context.vm.jvmLibraryPath, pathVariable, style))
                : posixNativeLibraryPath(platform::expandEnvironmentStrings(application.libraryPath), applicationFolder,
                                         platform::environmentVariable(linuxLoaderPathVariable),
                                         context.vm.jvmLibraryPath);
        // Placed ahead of every configured option, just after the output hook that createJvm puts
        // first.
        context.vm.jvmOptions.insert(context.vm.jvmOptions.begin(),
                                     platform::toAnsi(u"-Djava.library.path=" + libraryPath));
    }
    // On Windows the template's reference to the search path variable is expanded here, before the
    // variable is set, so it names the old search path; on POSIX the old value is read directly
    // and then replaced.
    platform::setEnvironmentVariable(
        pathVariable,
        windowsRules ? platform::expandEnvironmentStrings(
                           searchPathTemplate(application.systemPath, context.vm.jvmLibraryPath, pathVariable, style))
                     : posixSearchPath(platform::expandEnvironmentStrings(application.systemPath),
                                       platform::environmentVariable(pathVariable), context.vm.jvmLibraryPath));
}

} // namespace vesk
