#include "runtime/runtime_folder.h"

#include "platform/files.h"
#include "platform/module.h"
#include "runtime/runtime_layout.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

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

WideString noJvmLibraryReason(const WideString& folder, VmType vmType) {
    if (vmType == VmType::server)
        return u"no server JVM library (" + WideString(nativeRuntimeLayout.serverLibrary) + u") in " + folder;
    return u"no JVM library in " + folder;
}

void traceCandidate(const WideString& origin, const JavaVersion& version, const WideString& folder, bool serverVm,
                    bool preferred) {
    if (!trace::enabled())
        return;
    trace::line({u"  candidate ", origin, u": found ", folder, u", version ", JavaVersion::toText(version),
                 serverVm ? u", server VM" : u"", preferred ? u", preferred kind and vendor" : u""});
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
    if (folder.empty())
        trace::line({u"private runtime: none (neither ", executableFolder, u" nor ", executableFolder,
                     nativeRuntimeLayout.privateRuntimeFolder, u" holds ", nativeRuntimeLayout.marker, u")"});
    return true;
}

bool resolveConfiguredRuntime(LaunchContext& context) {
    if (trace::enabled() && !isRootedPath(context.jrePath, nativePathStyle))
        trace::line({u"JRE Path ", context.jrePath, u": relative, so it names ",
                     platform::absolutePath(context.jrePath), u" from the current directory"});
    const WideString folder = withTrailingSeparator(context.jrePath);
    context.jvmLibraryPath = findJvmLibrary(folder, context.vmType).path;
    if (context.jvmLibraryPath.empty()) {
        if (trace::enabled())
            trace::line(
                {u"JRE Path ", context.jrePath, u": passed over: ", noJvmLibraryReason(folder, context.vmType)});
        return false;
    }
    trace::line({u"JRE Path ", context.jrePath, u": taken: ", context.jvmLibraryPath});
    checkLibraryArchitecture(context);
    return true;
}

bool usePrivateRuntime(LaunchContext& context) {
    WideString folder;
    if (!findPrivateRuntime(context, folder) || folder.empty())
        return false;
    context.jvmLibraryPath = findJvmLibrary(folder, context.vmType).path;
    if (context.jvmLibraryPath.empty()) {
        if (trace::enabled())
            trace::line({u"private runtime ", folder, u": passed over: ", noJvmLibraryReason(folder, context.vmType)});
        return false;
    }
    trace::line({u"private runtime ", folder, u": taken: ", context.jvmLibraryPath});
    return true;
}

void checkLibraryArchitecture(LaunchContext& context) {
    context.runPairProduct = false;
    if (context.pairProduct.empty())
        return;
    context.runPairProduct = isForeignToLauncher(context, context.jvmLibraryPath);
    if (context.runPairProduct)
        trace::line({u"JVM library ", context.jvmLibraryPath,
                     u" is built for another machine than the launcher: the Pair Product ", context.pairProduct,
                     u" is started instead"});
}

} // namespace vesk
