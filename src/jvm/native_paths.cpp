#include "jvm/native_paths.h"

#include "config/file_locations.h"
#include "jvm/runtime_environment.h"
#include "launcher/launch_context.h"
#include "platform/environment.h"
#include "platform/locale.h"

namespace vesk {

namespace {

WideString reference(const WideString& variable) { return u"%" + variable + u"%"; }

WideString applicationFolderOf(const LaunchContext& context) {
    WideString executable;
    if (!getModulePath(context, executable))
        return {};
    return withoutLastComponents(executable, 1, nativePathStyle) + separatorOf(nativePathStyle);
}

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
    text += u'.';
    text += list;
    text += reference(searchPathVariable);
    text += list;
    text += withoutLastComponents(jvmLibraryPath, 3, style) + separatorOf(style) + u"lib";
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
    if (!context.libraryPath.empty()) {
        context.libraryPath = platform::expandEnvironmentStrings(nativeLibraryPathTemplate(
            context.libraryPath, applicationFolderOf(context), context.jvmLibraryPath, pathVariable, nativePathStyle));
        context.jvmOptions.insert(context.jvmOptions.begin(),
                                  platform::toAnsi(u"-Djava.library.path=" + context.libraryPath));
    }
    platform::setEnvironmentVariable(
        pathVariable, platform::expandEnvironmentStrings(searchPathTemplate(context.systemPath, context.jvmLibraryPath,
                                                                            pathVariable, nativePathStyle)));
}

} // namespace vesk
