#include "runtime/runtime_folder.h"

#include "platform/files.h"
#include "platform/module.h"
#include "runtime/runtime_layout.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"

namespace vesk {

WideString withTrailingSeparator(WideString folder) {
    const char16_t separator = separatorOf(nativePathStyle);
    if (folder.empty() || folder.back() != separator)
        folder += separator;
    return folder;
}

JvmLibrary findJvmLibrary(const WideString& folder, VmType vmType) {
    const RuntimeLayout& layout = nativeRuntimeLayout;
    if (vmType == VmType::server || vmType == VmType::favorServer) {
        WideString server = folder + layout.serverLibrary;
        if (platform::fileExists(server))
            return {std::move(server), true};
        if (vmType == VmType::server)
            return {};
    }
    for (const char16_t* relative : layout.libraries) {
        WideString candidate = folder + relative;
        if (platform::fileExists(candidate))
            return {std::move(candidate), WideView(relative) == layout.serverLibrary};
    }
    return {};
}

bool isRuntimeFolder(const WideString& folder) { return platform::fileExists(folder + nativeRuntimeLayout.marker); }

bool findPrivateRuntime(const LaunchContext& context, WideString& folder) {
    WideString executable;
    if (!getModulePath(context, executable))
        return false;
    const WideString executableFolder = launcherFolderWithSeparator(executable, nativePathStyle);
    folder.clear();
    if (isRuntimeFolder(executableFolder))
        folder = executableFolder;
    else if (isRuntimeFolder(executableFolder + nativeRuntimeLayout.privateRuntimeFolder))
        folder = executableFolder + nativeRuntimeLayout.privateRuntimeFolder;
    return true;
}

bool resolveConfiguredRuntime(LaunchContext& context) {
    context.jvmLibraryPath = findJvmLibrary(withTrailingSeparator(context.jrePath), context.vmType).path;
    if (context.jvmLibraryPath.empty())
        return false;
    checkLibraryArchitecture(context);
    return true;
}

bool usePrivateRuntime(LaunchContext& context) {
    WideString folder;
    if (!findPrivateRuntime(context, folder) || folder.empty())
        return false;
    context.jvmLibraryPath = findJvmLibrary(folder, context.vmType).path;
    return !context.jvmLibraryPath.empty();
}

void checkLibraryArchitecture(LaunchContext& context) {
    context.runPairProduct = false;
    if (context.pairProduct.empty())
        return;
    context.runPairProduct = platform::isForeignArchitectureImage(context.jvmLibraryPath);
}

} // namespace vesk
