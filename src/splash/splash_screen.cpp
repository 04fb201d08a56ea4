/*
 * Decides whether a launch shows a splash screen and starts it. readSplashSettings copies the
 * picture, shadow and native-preference values from the INI store into the context, and
 * startSplash then picks either the runtime's own splash library or the launcher's window. The
 * native library is looked for two folders above the JVM library, loaded for good, and driven
 * through its three C entry points, while its close function is kept as the context's exit hook.
 * startSplash fails unless the launch settings were read beforehand.
 */
#include "splash/splash_screen.h"

#include "config/settings_model.h"
#include "config/settings_store.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/module.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"
#include "splash/splash_window.h"

namespace vesk {

namespace {

// The runtime splash library's entry points: plain C calls whose results are not used.
using SplashInitFunction = void (*)();
using SplashLoadFileFunction = void (*)(const char* picturePath);
using SplashSetFileJarNameFunction = void (*)(const char* picturePath, const char* jarName);

// The choice rests on the path style alone, so any style other than windows gets the shared-object
// name.
constexpr const char16_t* splashLibraryName(PathStyle style) {
    return style == PathStyle::windows ? u"splashscreen.dll" : u"libsplashscreen.so";
}

// Drops the last separator and everything after it; a path without that separator is left as it
// is.
void cutAtLastSeparator(WideString& path, char16_t separator) {
    const std::size_t at = path.rfind(separator);
    if (at != WideString::npos)
        path.resize(at);
}

} // namespace

// The comparison is exact and case-sensitive, so "-NoSplash" or "--nosplash" does not suppress the
// splash; an empty list means it is wanted.
bool isSplashWanted(const StringList& arguments) {
    for (const char16_t* suppressor : {u"-nosplash", u"/nosplash"})
        for (const WideString& argument : arguments)
            if (argument == suppressor)
                return false;
    return true;
}

// Any other spelling, "True" or "1" included, turns the shadow off.
bool wantsDropShadow(const WideString& setting) { return setting == u"true"; }

WideString nativeSplashLibraryPath(const WideString& jvmLibraryPath, PathStyle style) {
    const char16_t separator = separatorOf(style);
    WideString folder = jvmLibraryPath;
    cutAtLastSeparator(folder, separator); // the VM's own folder ("client", "server")
    cutAtLastSeparator(folder, separator); // the runtime's library folder
    // Empty when the JVM path was empty or the two cuts reached its start: "\client\jvm.dll" gives
    // "\client" and then "".
    if (folder.empty())
        return {};
    // A separator is added only when the folder does not already end in the style's separator or a
    // forward slash.
    if (folder.back() != separator && folder.back() != u'/')
        folder += separator;
    return folder + splashLibraryName(style);
}

WideString findNativeSplashLibrary(const LaunchContext& context) {
    // Uses the running platform's path style, while the picture path follows the launcher's style.
    WideString path = nativeSplashLibraryPath(context.vm.jvmLibraryPath, nativePathStyle);
    if (path.empty() || !platform::fileExists(path))
        return {};
    return path;
}

bool startNativeSplash(LaunchContext& context, const WideString& libraryPath, const WideString& picturePath) {
    std::uint32_t error = 0;
    // Never unloaded: the application reaches the same library's splash later, and "SplashClose"
    // may still be called in the teardown.
    const auto library = platform::PermanentLibrary::loadRuntimeLibrary(libraryPath, context.vm.jvmLibraryPath, error);
    if (!library)
        return false;
    // Every lookup is made before any is checked, so the close function is found even when the
    // others are missing; each may be null.
    const auto init = library.function<SplashInitFunction>("SplashInit", error);
    const auto loadFile = library.function<SplashLoadFileFunction>("SplashLoadFile", error);
    const auto setFileJarName = library.function<SplashSetFileJarNameFunction>("SplashSetFileJarName", error);
    const auto close = library.function<ExitHook>("SplashClose", error);

    // The hook the context already holds runs before this library's close function replaces it.
    runExitHook(context);
    // Stored even when the other entry points are missing, and stored as null when "SplashClose"
    // is absent.
    context.splash.exitHook = close;
    if (!init || !loadFile || !setFileJarName)
        return false;

    // The library takes narrow strings, so the path is converted to the ANSI encoding and the same
    // text is passed to both calls.
    const std::string picture = platform::toAnsi(picturePath);
    init();
    loadFile(picture.c_str());
    setFileJarName(picture.c_str(), "");
    return true;
}

bool readSplashSettings(LaunchContext& context) {
    if (!context.settings)
        return false;
    WideString executable;
    // The launcher's own path anchors a relative picture path.
    getModulePath(context, executable);
    // Straight from the INI file (the settings are INI-only): the built-in settings have no say in
    // the splash.
    const SettingsStore& store = *context.settings;
    SplashSettings splash;
    const WideString picture = readSetting(store, setting::splashScreen);
    if (isDriveRelative(picture, launcherPathStyle(context)))
        // "C:splash.bmp" names whatever folder is current on drive C: no picture is read from there.
        trace::line({u"Splash Screen ", picture,
                     u": refused: a drive without a root folder names the folder "
                     u"current on that drive; no splash screen"});
    else
        splash.picture = besideLauncher(picture, executable, launcherPathStyle(context));
    splash.shadow = readSetting(store, setting::splashScreenShadow);
    splash.preferNative = readSetting(store, setting::preferNativeSplashScreen);
    // Stored even without a picture, so the shadow and preference values can still be read later.
    context.splash.settings.set(std::move(splash));
    return true;
}

bool startSplash(LaunchContext& context) {
    if (!readSplashSettings(context))
        return false;
    const SplashSettings& splash = *context.splash.settings;
    // No picture means no splash, but the launch carries on.
    if (splash.picture.empty())
        return true;

    const WideString library = findNativeSplashLibrary(context);
    // The runtime's splash is used only when it is preferred, found, and started; every other case
    // falls back to the launcher's window.
    if (splash.preferNative && !library.empty() && startNativeSplash(context, library, splash.picture))
        return true;
    startSplashWindow(context);
    return true;
}

} // namespace vesk
