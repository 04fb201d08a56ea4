#include "splash/splash_window.h"

namespace vesk {

// This target has no window of its own: a splash that is not the runtime's shows nothing, and
// `splashWindow` stays null.
void startSplashWindow(LaunchContext&) {}

void closeSplash(LaunchContext&) {}

} // namespace vesk
