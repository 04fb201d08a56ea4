#include "splash/splash_window.h"

#include "shared/launch_context.h"

namespace vesk {

// This target has no window of its own: a splash that is not the runtime's shows nothing, and
// `splashWindow` stays null.
void startSplashWindow(LaunchContext&) {}

void closeSplash(LaunchContext&) {}

// Never made here; the launch context's owner of it still needs its deleter.
class SplashWindow {};

void SplashWindowDeleter::operator()(SplashWindow* window) const noexcept { delete window; }

} // namespace vesk
