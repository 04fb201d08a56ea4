// The steps of a launch, the exit code of every path, and `explain`, which walks the same steps.
#pragma once

#include "core/text.h"

#include <cstdint>

namespace vesk {

struct LaunchContext;

// The launch, step by step: the command line, the settings, the instance channel, the working
// directory, the runtime, the pair product, the native paths, the splash screen, the JVM library,
// the JVM options and the application. The result becomes the process exit code.
std::int32_t runLaunch(LaunchContext& context);

// What runLaunch would decide, traced, for the launcher that `context.launcherImage` names, with
// the given arguments: the same steps, each explained. It reads only: it opens no single-instance
// object, asks nothing, writes no setting, loads no JVM library and starts nothing. False when the
// launch would stop before creating the VM (after the trace says why).
bool explainLaunch(LaunchContext& context, StringList arguments);

// The teardown, whatever path the launch took: the own splash window, the VM (whose destruction waits for the
// application's last thread), the single-instance channel, the native splash. What this launch
// never opened stays empty and its step does nothing.
void endLaunch(LaunchContext& context);

// Starts the companion executable without arguments: 0 at once, or its exit code when
// "Pair Return Code" asks to wait for it.
std::int32_t startPairProduct(const LaunchContext& context);

} // namespace vesk
