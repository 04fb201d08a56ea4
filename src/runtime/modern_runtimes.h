// Runtimes of Java 9 and later and of the OpenJDK vendors: their registry keys (in both hives)
// and the runtime named by JAVA_HOME, each searched only when the configuration asks for it.
#pragma once

#include "core/path_style.h"
#include "platform/registry.h"
#include "runtime/runtime_candidate.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace vesk {

struct LaunchContext;

// Appends, after what is already in the list, the runtimes of today's registry keys ("Modern
// Runtime Search") and the one JAVA_HOME names ("Use JAVA_HOME"), with the bounds, the filter and
// the server-VM rule of the classic search. A runtime listed under several keys appears once.
void findModernRuntimes(const LaunchContext& context, platform::RegistryView view, CandidateList& candidates);

// The version a registry key's name gives: nothing unless it begins with a digit. The Java 8
// form of today's installers (8.0.312.7) reads as 1.8.0_312, as the classic keys wrote it.
std::optional<JavaVersion> keyNameVersion(const WideString& name);

// What a runtime's "release" file tells about it.
struct ReleaseInfo {
    std::optional<JavaVersion> version; // JAVA_VERSION, when it is a version
    bool openJ9 = false;                // JVM_VARIANT names OpenJ9
};

// The "release" file's contents (lines of KEY="value").
ReleaseInfo parseReleaseText(std::string_view text);

// The "release" file of a runtime folder (ending with a separator); empty when it has none.
ReleaseInfo readReleaseFile(const WideString& folder);

// Appends a candidate unless one from index `first` on has the same folder; then that one takes
// the higher version of the two and is preferred when either is, and the result is false.
// Folders compare as the path style's file system compares names.
bool addDistinctCandidate(CandidateList& candidates, std::size_t first, RuntimeCandidate candidate,
                          PathStyle style = nativePathStyle);

} // namespace vesk
