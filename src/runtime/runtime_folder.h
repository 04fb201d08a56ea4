// A runtime folder: its JVM library for a VM type, private runtimes, "JRE Path".
#pragma once

#include "core/java_version.h"
#include "core/text.h"
#include "runtime/runtime_layout.h"
#include "shared/vm_type.h"

namespace vesk {

struct LaunchContext;

struct JvmLibrary {
    WideString path; // empty when the folder holds none
    bool serverVm = false;
};

// The server VM for `server` (or none), the server VM if there is one for `favorServer`, the
// first VM found for `any`. The folder ends with a separator and is used unchanged. A folder
// that cannot be checked from here (on a drive of the explained launcher's machine that no folder
// stands for) is taken to hold the server VM, as every runtime of today does; the trace says so.
JvmLibrary findJvmLibrary(const WideString& folder, VmType vmType, const RuntimeLayout& layout = nativeRuntimeLayout);

bool isRuntimeFolder(const WideString& folder, const RuntimeLayout& layout = nativeRuntimeLayout);

// Why findJvmLibrary found nothing in the folder, for the decision trace.
WideString noJvmLibraryReason(const WideString& folder, VmType vmType,
                              const RuntimeLayout& layout = nativeRuntimeLayout);

// The layout of the launcher's runtimes: Windows' for a Windows launcher explained here.
const RuntimeLayout& launcherRuntimeLayout(const LaunchContext& context);

// Traces a runtime the search found usable; `origin` names where it was seen.
void traceCandidate(const WideString& origin, const JavaVersion& version, const WideString& folder, bool serverVm,
                    bool preferred);

// A runtime shipped beside the launcher: its own folder, or the "jre" folder in it. False only
// when the launcher's path cannot be had (after the message); an empty folder means none.
bool findPrivateRuntime(const LaunchContext& context, WideString& folder);

// "JRE Path": true when its folder yields a JVM library (then `jvmLibraryPath` is set).
bool resolveConfiguredRuntime(LaunchContext& context);

// The private-runtime step of discovery: true when it sets `jvmLibraryPath`.
bool usePrivateRuntime(LaunchContext& context);

// With a pair product configured, a library this process cannot load starts the pair product.
void checkLibraryArchitecture(LaunchContext& context);

// Appends the path style's separator unless the folder already ends with it.
WideString withTrailingSeparator(WideString folder, PathStyle style = nativePathStyle);

} // namespace vesk
