#include "launcher/launcher_main.h"

#include "launcher/decision_log.h"
#include "launcher/launch_sequence.h"
#include "platform/instance_objects.h"
#include "platform/locale.h"
#include "platform/ui.h"
#include "shared/launch_context.h"

namespace vesk {

std::int32_t launcherMain() {
    const DecisionLog log; // the trace of this launch, when VESK_LOG asks for one
    LaunchContext context;
    platform::useSystemDefaultLocale();
    platform::prepareWindowing();
    const std::int32_t result = runLaunch(context);
    platform::recordExitCode(result); // for later instances still waiting while the teardown runs
    endLaunch(context);
    trace::line({u"exit code ", decimalText(result)});
    return result;
}

} // namespace vesk
