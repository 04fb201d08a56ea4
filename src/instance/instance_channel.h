// Single-instance operation: the first launch of an executable runs the application, every later
// launch hands its arguments to it and ends with the answer.
#pragma once

#include <cstdint>

namespace vesk {

struct LaunchContext;
struct InstanceBlock;

// Configure phase, after the settings: decides the launch's role. False only when the INI path
// cannot be had, the arguments do not fit, or they cannot be posted; the launch then ends with
// -1 without a message. Any other failure leaves an ordinary launch (`singleInstance` clear).
bool openInstanceChannel(LaunchContext& context);

// Later instance: writes `arguments` into the block; false when they do not fit.
bool writeForwardedArguments(LaunchContext& context);

// Body of the first instance's listener thread: one worker per instance message until quit.
std::uint32_t runInstanceListener(LaunchContext& context);

// Later instance's run phase: the answer's value, the first instance's exit code when it ends
// first, or 0 when it cannot be watched.
std::int32_t waitForInstanceReply(LaunchContext& context);

// Teardown: stops the listener, releases the block, the guard and the event.
void closeInstanceChannel(LaunchContext& context);

} // namespace vesk
