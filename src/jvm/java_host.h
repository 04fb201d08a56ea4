// The hosted VM's lifetime.
#pragma once

namespace vesk {

struct LaunchContext;

// Destroys the VM if one was created. Destroying it waits until the application's last
// non-daemon thread has ended, so the process lives exactly as long as the application.
void shutdownJavaHost(LaunchContext& context);

} // namespace vesk
