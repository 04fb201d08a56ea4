// Runtimes registered by their installers under the vendors' registry keys.
#pragma once

#include "platform/registry.h"
#include "runtime/runtime_candidate.h"

namespace vesk {

struct LaunchContext;

// Appends every registered runtime within the version bounds whose folder holds a JVM library,
// in vendor-key order, then the registry's subkey order. Reports nothing.
void findInstalledRuntimes(const LaunchContext& context, platform::RegistryView view, CandidateList& candidates);

// The "JavaHome" value's data as text: UTF-16 up to its first zero; any value type.
WideString javaHomeText(const std::vector<std::uint8_t>& data);

} // namespace vesk
