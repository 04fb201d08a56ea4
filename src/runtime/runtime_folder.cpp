/*
 * Finds the JVM library of a runtime folder for the configured VM type, using the layout of the
 * launcher's path style, and handles two sources of a runtime: the "JRE Path" folder and a runtime
 * shipped beside the launcher. resolveConfiguredRuntime and usePrivateRuntime both go through
 * findJvmLibrary and write context.vm.jvmLibraryPath, which is left empty when the folder yields
 * no library. Only the JRE Path step then runs checkLibraryArchitecture, which sets runPairProduct
 * from that path. Folders given to findJvmLibrary must already end with a separator, because
 * library paths are built by plain concatenation.
 */
#include "runtime/runtime_folder.h"

#include "platform/files.h"
#include "platform/module.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

// An empty folder comes back as the separator alone, for example "/" in the POSIX style.
WideString withTrailingSeparator(WideString folder, PathStyle style) {
    const char16_t separator = separatorOf(style);
    if (folder.empty() || folder.back() != separator)
        folder += separator;
    return folder;
}

const RuntimeLayout& launcherRuntimeLayout(const LaunchContext& context) {
    return runtimeLayoutOf(launcherPathStyle(context));
}

JvmLibrary findJvmLibrary(const WideString& folder, VmType vmType, const RuntimeLayout& layout) {
    // Nothing is looked up for such a folder, so the server library is reported whatever the VM
    // type asks for.
    if (!platform::isCheckable(folder)) {
        trace::line(
            {u"  ", folder, u": not checked (on the launcher's machine): taken to hold ", layout.serverLibrary});
        return {folder + layout.serverLibrary, true};
    }
    if (vmType == VmType::server || vmType == VmType::favorServer) {
        WideString server = folder + layout.serverLibrary;
        if (platform::fileExists(server))
            return {std::move(server), true};
        // Only server stops here. favorServer falls through to the ordered list, which starts with
        // the client library.
        if (vmType == VmType::server)
            return {};
    }
    // The list order decides which VM any gets: a folder holding both the client and the server
    // library yields the client one, with serverVm false.
    for (const char16_t* relative : layout.libraries) {
        WideString candidate = folder + relative;
        if (platform::fileExists(candidate))
            return {std::move(candidate), WideView(relative) == layout.serverLibrary};
    }
    return {};
}

WideString noJvmLibraryReason(const WideString& folder, VmType vmType, const RuntimeLayout& layout) {
    if (vmType == VmType::server)
        return u"no server JVM library (" + WideString(layout.serverLibrary) + u") in " + folder;
    return u"no JVM library in " + folder;
}

void traceCandidate(const WideString& origin, const JavaVersion& version, const WideString& folder, bool serverVm,
                    bool preferred) {
    if (!trace::enabled())
        return;
    trace::line({u"  candidate ", origin, u": found ", folder, u", version ", JavaVersion::toText(version),
                 serverVm ? u", server VM" : u"", preferred ? u", preferred kind and vendor" : u""});
}

bool isRuntimeFolder(const WideString& folder, const RuntimeLayout& layout) {
    return platform::fileExists(folder + layout.marker);
}

// The launcher's own folder is tried before its private-runtime sub-folder. Finding neither still
// returns true, with the folder left empty; false comes only from getModulePath failing.
bool findPrivateRuntime(const LaunchContext& context, WideString& folder) {
    WideString executable;
    if (!getModulePath(context, executable))
        return false;
    const RuntimeLayout& layout = launcherRuntimeLayout(context);
    const WideString executableFolder = launcherFolderWithSeparator(executable, launcherPathStyle(context));
    // The folder is cleared first, so a value the caller passed in is never mistaken for a runtime
    // that was found.
    folder.clear();
    if (isRuntimeFolder(executableFolder, layout))
        folder = executableFolder;
    else if (isRuntimeFolder(executableFolder + layout.privateRuntimeFolder, layout))
        folder = executableFolder + layout.privateRuntimeFolder;
    if (folder.empty())
        trace::line({u"private runtime: none (neither ", executableFolder, u" nor ", executableFolder,
                     layout.privateRuntimeFolder, u" holds ", layout.marker, u")"});
    return true;
}

bool resolveConfiguredRuntime(LaunchContext& context) {
    const RuntimeLayout& layout = launcherRuntimeLayout(context);
    const PathStyle style = launcherPathStyle(context);
    // The relative-path note is written only when tracing is on, and it is written before the
    // folder is made absolute, so it shows jrePath as configured.
    if (trace::enabled() && !isRootedPath(context.application->jrePath, style)) {
        if (style == nativePathStyle)
            trace::line({u"JRE Path ", context.application->jrePath,
                         u": relative: from the current directory it names ",
                         platform::absolutePath(context.application->jrePath)});
        else // a Windows launcher explained elsewhere: the launch's current directory is not known here
            trace::line({u"JRE Path ", context.application->jrePath,
                         u": relative: it names a folder of the current directory the "
                         u"launch starts in"});
    }
    WideString folder = withTrailingSeparator(context.application->jrePath, style);
    // A relative folder is named in full before the library is looked for, so that what is found
    // in the current directory is what is loaded: the loader's search leaves that directory out.
    if (style == nativePathStyle && !isFullPath(folder, style))
        folder = withTrailingSeparator(platform::absolutePath(folder), style);
    // The filter's VM type decides here, so under server a JRE Path holding only a client VM
    // leaves jvmLibraryPath empty and the step fails.
    context.vm.jvmLibraryPath = findJvmLibrary(folder, context.runtimeFilter->vmType, layout).path;
    if (context.vm.jvmLibraryPath.empty()) {
        if (trace::enabled())
            trace::line({u"JRE Path ", context.application->jrePath, u": passed over: ",
                         noJvmLibraryReason(folder, context.runtimeFilter->vmType, layout)});
        return false;
    }
    trace::line({u"JRE Path ", context.application->jrePath, u": taken: ", context.vm.jvmLibraryPath});
    // The architecture check runs only once a library path is set, since isForeignToLauncher
    // inspects that path.
    checkLibraryArchitecture(context);
    return true;
}

bool usePrivateRuntime(LaunchContext& context) {
    WideString folder;
    // Failing to get the launcher's path and finding no private runtime end in the same way:
    // discovery goes on to its next step.
    if (!findPrivateRuntime(context, folder) || folder.empty())
        return false;
    const RuntimeLayout& layout = launcherRuntimeLayout(context);
    context.vm.jvmLibraryPath = findJvmLibrary(folder, context.runtimeFilter->vmType, layout).path;
    if (context.vm.jvmLibraryPath.empty()) {
        if (trace::enabled())
            trace::line({u"private runtime ", folder, u": passed over: ",
                         noJvmLibraryReason(folder, context.runtimeFilter->vmType, layout)});
        return false;
    }
    trace::line({u"private runtime ", folder, u": taken: ", context.vm.jvmLibraryPath});
    return true;
}

void checkLibraryArchitecture(LaunchContext& context) {
    // runPairProduct is reset first so an earlier decision never carries over. It stays false when
    // no Pair Product is configured.
    context.runPairProduct = false;
    if (context.application->pairProduct.empty())
        return;
    context.runPairProduct = isForeignToLauncher(context, context.vm.jvmLibraryPath);
    if (context.runPairProduct)
        trace::line({u"JVM library ", context.vm.jvmLibraryPath,
                     u" is built for another machine than the launcher: the Pair Product ",
                     context.application->pairProduct, u" is started instead"});
}

} // namespace vesk
