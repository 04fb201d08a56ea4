/*
 * Runs the native splash's close operation at most once.
 */
#include "shared/launch_context.h"

#include <utility>

namespace vesk {

void runExitHook(LaunchContext& context) {
    // The hook is cleared before it is called, so a later call finds null.
    if (ExitHook hook = std::exchange(context.splash.exitHook, nullptr))
        hook();
}

} // namespace vesk
