#include "launcher/launch_context.h"

#include "jvm/java_host.h"

namespace vesk {

void runExitHook(LaunchContext& context) {
    if (ExitHook hook = std::exchange(context.exitHook, nullptr))
        hook();
}

// The teardown, whatever path the launch took. Handles not opened by this launch stay empty and
// their steps do nothing.
LaunchContext::~LaunchContext() {
    shutdownJavaHost(*this);
    // The single-instance channel: the handle members close the event and the mapping.
    instanceMapping.reset();
    mainStartedEvent.reset();
    runExitHook(*this);
}

} // namespace vesk
