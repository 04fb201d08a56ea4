// Which runtime the launch uses: ranking, preferred versions, and the order of the places tried.
#pragma once

#include "runtime/runtime_candidate.h"

namespace vesk {

struct LaunchContext;
struct RuntimeFilter;

// Stable: preferred kind and vendor first (when a kind is favoured), then a server VM (with
// "favor_server"), then the higher version.
void rankCandidates(const RuntimeFilter& filter, CandidateList& candidates);

// The first ranked candidate that the first matching preferred version names, else the top one.
// False only for an empty list.
bool selectRuntime(const RuntimeFilter& filter, CandidateList& candidates, JavaVersion& version,
                   WideString& homeFolder);

// "JRE Path", the private runtime, the registry, then the 64-bit registry view when a pair
// product could run a runtime found only there. True when `jvmLibraryPath` is set.
bool discoverRuntime(LaunchContext& context);

} // namespace vesk
