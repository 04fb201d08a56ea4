// Whether and how a launch shows its splash screen: not at all, through the Java runtime's own
// splash library, or in the launcher's own window.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct LaunchContext;

// The splash screen is wanted unless an argument is exactly "-nosplash" or "/nosplash".
bool isSplashWanted(const StringList& arguments);

// Reads the "Display" settings into the context's splash settings, each traced, the picture
// resolved beside the launcher. False when the launch's settings were never read (no INI file).
bool readSplashSettings(LaunchContext& context);

// Reads the "Display" settings and starts the splash they ask for. False only when the launch's
// settings were never read, which ends the run phase.
bool startSplash(LaunchContext& context);

// The runtime's splash library beside the JVM library; empty when there is none.
WideString findNativeSplashLibrary(const LaunchContext& context);

// Drives the runtime's splash library to show the picture; "SplashClose" becomes the exit hook
// as soon as the library is loaded. False when the own window must be shown instead.
bool startNativeSplash(LaunchContext& context, const WideString& libraryPath, const WideString& picturePath);

// Where the runtime keeps its splash library, from the path of its JVM library: two folders up
// ("C:\J\jre\bin\client\jvm.dll" gives "C:\J\jre\bin\splashscreen.dll"); empty when that leaves
// nothing.
WideString nativeSplashLibraryPath(const WideString& jvmLibraryPath, PathStyle style);

// "Splash Screen Shadow": exactly "true".
bool wantsDropShadow(const WideString& setting);

} // namespace vesk
