// A runtime folder: its JVM library for a VM type, private runtimes, "JRE Path".
#pragma once

#include "core/java_version.h"
#include "core/text.h"
#include "shared/vm_type.h"

namespace vesk {

struct LaunchContext;

struct JvmLibrary {
    WideString path; // empty when the folder holds none
    bool serverVm = false;
};

// The server VM for `server` (or none), the server VM if there is one for `favorServer`, the
// first VM found for `any`. The folder ends with a separator and is used unchanged.
JvmLibrary findJvmLibrary(const WideString& folder, VmType vmType);

bool isRuntimeFolder(const WideString& folder);

// Why findJvmLibrary found nothing in the folder, for the decision trace.
WideString noJvmLibraryReason(const WideString& folder, VmType vmType);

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
WideString withTrailingSeparator(WideString folder);

} // namespace vesk
