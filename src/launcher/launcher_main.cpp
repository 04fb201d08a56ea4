#include "launcher/launcher_main.h"

#include "launcher/launch_context.h"
#include "launcher/launch_sequence.h"
#include "platform/locale.h"
#include "platform/ui.h"

namespace vesk {

std::int32_t launcherMain() {
    std::int32_t result = -1;
    {
        LaunchContext context;
        platform::useSystemDefaultLocale();
        platform::prepareWindowing();
        if (configureLaunch(context))
            result = runLaunch(context);
    } // the teardown runs here
    return result;
}

} // namespace vesk
