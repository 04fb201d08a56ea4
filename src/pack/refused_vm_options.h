// VM options that HotSpot stopped taking in a given Java release, and what the runtimes a
// configuration admits make of them: a runtime that refuses one does not start, one that
// ignores it starts without it.
#pragma once

#include "core/java_version.h"
#include "pack/vm_option_check.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::pack {

// What decides which runtimes a launch may take.
struct RuntimeFieldSettings {
    WideString minimumVersion;
    WideString maximumVersion;
    bool modernRuntimeSearch = false;
    bool useJavaHome = false;
    bool linux = false; // the host launcher: no registry
    // The runtime taken before any search ("JRE Path's runtime", "the private runtime"); empty
    // when the search decides.
    std::string fixedRuntime;
    std::optional<JavaVersion> fixedVersion; // its release file's JAVA_VERSION
    bool fixedOpenJ9 = false;                // its release file names OpenJ9, which keeps other rules
};

// The versions the launch may take, both ends included, and the words that name them.
struct AdmittedRuntimes {
    JavaVersion lowest;
    JavaVersion highest;
    std::string description; // "the configuration admits Java 1.8 to 21", "the runtime it takes is Java 17.0.2"
};

// None when no HotSpot runtime can be taken (the search finds nothing: reported on its own).
std::optional<AdmittedRuntimes> admittedRuntimes(const RuntimeFieldSettings& settings);

// Each option in the "Virtual Machine Parameters" that an admitted runtime refuses or ignores:
// an error when every admitted runtime refuses it, a warning when only some do, or when the
// admitted ones only ignore it.
std::vector<OptionProblem> refusedVmOptions(const WideString& text, const AdmittedRuntimes& admitted);

} // namespace vesk::pack
