/*
 * Resolves the launcher's executable path, files named beside it, registry views and library
 * compatibility. Whenever `launcherImage.path` is set, the explained launcher's image takes the
 * place of this process: its path, machine and path style. Registry keys are read from the image's
 * provider when it has one, and from this machine's registry otherwise. `openLauncherKey` first
 * maps the view through `launcherRegistryView`, then picks the source.
 */
#include "shared/launcher_location.h"

#include "platform/module.h"
#include "platform/process.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"

namespace vesk {

bool getModulePath(const LaunchContext& context, WideString& path) {
    // An explained launcher's path is used as given, and no system call is made.
    if (!context.launcherImage.path.empty()) {
        path = context.launcherImage.path;
        return true;
    }
    std::uint32_t error = 0;
    if (platform::executablePath(path, error))
        return true;
    // On failure, message 202 is shown with 208 and the system error code, and the caller gets
    // false.
    ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgWindowsException),
                                  ErrorReporter::loadMessage(msgModulePathFailed), static_cast<std::int32_t>(error));
    return false;
}

bool isRootedPath(const WideString& path, PathStyle style) {
    if (path.empty())
        return false;
    // On POSIX only a leading "/" counts. On Windows "\x", "/x", "C:\x" and "C:x" are rooted, but
    // "acme.exe" is not.
    if (style == PathStyle::posix)
        return path.front() == u'/';
    return path.front() == u'\\' || path.front() == u'/' || (path.size() >= 2 && path[1] == u':');
}

WideString besideLauncher(const WideString& value, const WideString& executablePath, PathStyle style) {
    // Full and drive-relative values are tested first because isRootedPath also accepts "C:x",
    // which would otherwise be joined to the folder.
    if (value.empty() || isFullPath(value, style) || isDriveRelative(value, style))
        return value;
    // "\Acme64.exe" beside "C:\Apps\Acme\acme.exe" gives "C:\Apps\Acme\Acme64.exe": the folder
    // loses its separator and the value brings its own.
    if (isRootedPath(value, style)) // "\Acme64.exe": the launcher's folder is its root
        return launcherFolder(executablePath, style) + value;
    // "images\splash.bmp" gives "C:\Apps\Acme\images\splash.bmp". An executable path without a
    // separator leaves the value alone.
    return launcherFolderWithSeparator(executablePath, style) + value;
}

PathStyle launcherPathStyle(const LaunchContext& context) { return context.launcherImage.pathStyle; }

platform::RegistryKey openLauncherKey(const LaunchContext& context, platform::RegistryRoot root, const WideString& path,
                                      platform::RegistryView view) {
    const platform::RegistryView keyView = launcherRegistryView(context, view);
    // With an export, a standard view that is still standard becomes 32-bit for an i386 launcher.
    // This happens when the launcher's machine matches this process's.
    if (!context.launcherImage.registry)
        return platform::RegistryKey::open(root, path, keyView);
    // Another machine's registry is read as 64-bit Windows holds it: the default view there is a
    // 64-bit process's.
    return context.launcherImage.registry->open(root, path,
                                                keyView == platform::RegistryView::standard &&
                                                        platform::isI386Machine(context.launcherImage.machine)
                                                    ? platform::RegistryView::narrow32
                                                    : keyView);
}

platform::RegistryView launcherRegistryView(const LaunchContext& context, platform::RegistryView view) {
    const std::uint16_t machine = context.launcherImage.machine;
    // A real launch, an explicit view, or a launcher built for this process's machine keeps the
    // view as asked.
    if (context.launcherImage.path.empty() || view != platform::RegistryView::standard ||
        machine == platform::processMachine())
        return view;
    if (platform::isI386Machine(machine))
        return platform::RegistryView::narrow32;
    if (platform::isX86_64Machine(machine))
        return platform::RegistryView::wide64;
    // Machines other than i386 and x86-64 keep the standard view.
    return view;
}

bool isWindows64Launcher(const LaunchContext& context) {
    const std::uint16_t machine =
        context.launcherImage.path.empty() ? platform::processMachine() : context.launcherImage.machine;
    // The Windows path style is also required, so an x86-64 launcher explained with POSIX paths
    // gives false.
    return launcherPathStyle(context) == PathStyle::windows && platform::isX86_64Machine(machine);
}

const char16_t* registryViewName(platform::RegistryView view) {
    switch (view) {
    case platform::RegistryView::standard:
        return u"default view";
    case platform::RegistryView::wide64:
        return u"64-bit view";
    case platform::RegistryView::narrow32:
        return u"32-bit view";
    }
    // A value outside the three views gives an empty name.
    return u"";
}

bool isForeignToLauncher(const LaunchContext& context, const WideString& libraryPath) {
    if (context.launcherImage.path.empty())
        return platform::isForeignArchitectureImage(libraryPath);
    const std::uint16_t machine = platform::imageMachine(libraryPath);
    // A machine field of 0 on either side, meaning unknown, counts as loadable. Only two known,
    // different machines make the library foreign.
    return machine != 0 && context.launcherImage.machine != 0 && machine != context.launcherImage.machine;
}

} // namespace vesk
