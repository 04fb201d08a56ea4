// Finding the application's main class and calling its main with the launch arguments.
#pragma once

namespace vesk {

struct LaunchContext;

// On the Java thread after the VM was created: true when main was called and the thread left
// the VM. Failures are reported (message or the VM's printed exception) before it returns.
bool invokeMain(LaunchContext& context);

} // namespace vesk
