// The two phases of a launch and the exit code of every path.
#pragma once

#include "core/text.h"

#include <cstdint>

namespace vesk {

struct LaunchContext;

// Collects everything the launch needs; false ends the process with -1.
bool configureLaunch(LaunchContext& context);

// What configureLaunch and runLaunch would decide, traced, for the launcher that
// `context.launcherImage` names, with the given arguments: the settings, the runtime, the JVM
// options and class path. It reads only: it opens no single-instance object, asks nothing, writes
// no setting, loads no JVM library and starts nothing. False when the launch would stop before
// creating the VM (after the trace says why).
bool explainLaunch(LaunchContext& context, StringList arguments);

// Acts on the configuration; the result becomes the process exit code.
std::int32_t runLaunch(LaunchContext& context);

// The teardown, whatever path the launch took: the own splash window, the VM (whose destruction waits for the
// application's last thread), the single-instance channel, the native splash. What this launch
// never opened stays empty and its step does nothing.
void endLaunch(LaunchContext& context);

// Starts the companion executable without arguments: 0 at once, or its exit code when
// "Pair Return Code" asks to wait for it.
std::int32_t startPairProduct(const LaunchContext& context);

} // namespace vesk
