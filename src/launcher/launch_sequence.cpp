#include "launcher/launch_sequence.h"

#include "config/settings_model.h"
#include "launcher/command_line.h"
#include "launcher/launch_context.h"

namespace vesk {

bool configureLaunch(LaunchContext& context) {
    parseCommandLine(context);
    if (!readLaunchSettings(context))
        return false;
    // This build has no runtime discovery yet: without a runtime the launch cannot go on.
    return false;
}

std::int32_t runLaunch(LaunchContext&) { return -1; }

} // namespace vesk
