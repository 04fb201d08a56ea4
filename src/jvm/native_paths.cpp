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
    if (!text.empty() && text.back() != list)
        text += list;
    text += reference(searchPathVariable) + list;
    text += withoutLastComponents(jvmLibraryPath, 2, style);
    return text;
}

void prepareNativePaths(LaunchContext& context) {
    setRuntimeEnvironment(context);
    const WideString pathVariable = platform::searchPathVariable();
    const PathStyle style = launcherPathStyle(context);
    if (!context.libraryPath.empty()) {
        WideString executable;
        getModulePath(context, executable); // a path that cannot be had leaves the folder empty
        context.libraryPath = platform::expandEnvironmentStrings(
            nativeLibraryPathTemplate(context.libraryPath, launcherFolderWithSeparator(executable, style),
                                      context.vm.jvmLibraryPath, pathVariable, style));
        context.vm.jvmOptions.insert(context.vm.jvmOptions.begin(),
                                     platform::toAnsi(u"-Djava.library.path=" + context.libraryPath));
    }
    platform::setEnvironmentVariable(
        pathVariable, platform::expandEnvironmentStrings(
                          searchPathTemplate(context.systemPath, context.vm.jvmLibraryPath, pathVariable, style)));
}

} // namespace vesk
