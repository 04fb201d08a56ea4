// The two phases of a launch and the exit code of every path.
#pragma once

#include <cstdint>

namespace vesk {

struct LaunchContext;

// Collects everything the launch needs; false ends the process with -1.
bool configureLaunch(LaunchContext& context);

// Acts on the configuration; the result becomes the process exit code.
std::int32_t runLaunch(LaunchContext& context);

} // namespace vesk
