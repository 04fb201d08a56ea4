// The launcher's own splash window. Only the Windows target has one; elsewhere starting it shows
// nothing and closing it does nothing.
#pragma once

namespace vesk {

struct LaunchContext;

// Starts the splash thread, which shows the splash settings' picture centred on the screen until closeSplash;
// returns without waiting for the window to appear.
void startSplashWindow(LaunchContext& context);

// Ends the splash thread and deletes the window object; nothing when no own splash is shown.
void closeSplash(LaunchContext& context);

} // namespace vesk
