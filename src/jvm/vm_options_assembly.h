// The assembly of every option that comes from the configuration: the class path option, the VM
// parameters, the output files and the "Cmd" arguments, in the order the VM receives them.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

// The class path option, the VM parameters, the output files and the "Cmd" arguments. False
// (after message 209 for an empty class path) stops the launch.
bool assembleJvmOptions(LaunchContext& context);

// Traces the class path, every option in the order the VM receives it, the main class and the
// application's arguments.
void traceJvmOptions(const LaunchContext& context, const WideString& classPath);

} // namespace vesk
