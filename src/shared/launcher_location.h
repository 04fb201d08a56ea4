// The launcher's own executable and the folder it lies in, which every subsystem builds paths on.
#pragma once

#include "core/path_style.h"
#include "core/text.h"
#include "platform/registry.h"

#include <cstdint>

namespace vesk {

struct LaunchContext;

// The launcher a launch is about when it is not this process's own executable: the installed one
// that the tool explains. Its path stands in for the module path everywhere (the INI beside it,
// the per-user copy, the private runtime, relative class path pieces), and its machine decides
// the registry view and which JVM libraries it could load. Empty for a real launch.
struct LauncherImage {
    WideString path;
    std::uint16_t machine = 0;             // the image's machine field
    PathStyle pathStyle = nativePathStyle; // Windows for a Windows launcher, wherever it is explained
    // The registry the launcher would read, from an export of the machine it runs on; null for
    // this machine's own registry.
    const platform::RegistryProvider* registry = nullptr;
};

// The path style of the launcher's system: the explained launcher's, else this process's.
PathStyle launcherPathStyle(const LaunchContext& context);

// Opens a key as the launcher reads it (for `view` as discoverRuntime names it), from the
// registry export the explanation was given, else from this machine's registry.
platform::RegistryKey openLauncherKey(const LaunchContext& context, platform::RegistryRoot root, const WideString& path,
                                      platform::RegistryView view);

// The full path of the launcher's executable; shows message 202 with 208 when it cannot be had.
bool getModulePath(const LaunchContext& context, WideString& path);

// The view the launcher itself would open registry keys in: for an explained launcher, its
// default view is that of its own machine, whatever this process's is.
platform::RegistryView launcherRegistryView(const LaunchContext& context, platform::RegistryView view);

// True for a 64-bit Windows launcher, whose default registry view is already the 64-bit one.
bool isWindows64Launcher(const LaunchContext& context);

// How the trace names a view: "default view", "64-bit view", "32-bit view".
const char16_t* registryViewName(platform::RegistryView view);

// True when the launcher could not load this library: an image built for another machine.
bool isForeignToLauncher(const LaunchContext& context, const WideString& libraryPath);

// The launcher's folder without a trailing separator ("C:\Apps\Acme\acme.exe" gives
// "C:\Apps\Acme"), as relative class path pieces are joined to it. A path without a separator
// stays whole; an empty one gives an empty folder.
inline WideString launcherFolder(const WideString& executablePath, PathStyle style) {
    return executablePath.substr(0, executablePath.rfind(separatorOf(style)));
}

// The launcher's folder with its trailing separator ("C:\Apps\Acme\"), as the native library
// path lists it and runtimes beside the launcher are looked for; empty for a path without a separator.
inline WideString launcherFolderWithSeparator(const WideString& executablePath, PathStyle style) {
    const std::size_t separator = executablePath.rfind(separatorOf(style));
    return separator == WideString::npos ? WideString() : executablePath.substr(0, separator + 1);
}

// True for a path that does not lean on the current directory's folder: on Windows one that names
// a drive ("C:\x", and "C:x" too, which is left as the vendor wrote it) or starts at a root
// ("\\server\share", "\x", either slash); on POSIX one that starts with "/".
bool isRootedPath(const WideString& path, PathStyle style);

// A file the vendor ships with the application and names relative to it ("Acme64.exe",
// "images\splash.bmp", or "\Acme64.exe" as Class Path pieces are written): such a value is joined
// to the launcher's folder, so that the current directory or drive, which is a document's when the
// user opens a file, never decides what is run or read. A full or empty value stays as written, and
// so does a drive-relative one ("C:Acme64.exe"), which its user refuses.
WideString besideLauncher(const WideString& value, const WideString& executablePath, PathStyle style);

} // namespace vesk
