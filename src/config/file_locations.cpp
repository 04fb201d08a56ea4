/*
 * Binds the path rules of config_paths to the running launcher: the executable path from
 * getModulePath, APPDATA from the environment, product name and code from the context's product
 * settings, and the separator from launcherPathStyle. The per-user calls read context.product, so
 * the product settings must be set before them.
 */
#include "config/file_locations.h"

#include "config/config_paths.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/system.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"

namespace vesk {

bool findIniFile(const LaunchContext& context, WideString& path) {
    WideString executable;
    if (!getModulePath(context, executable))
        return false;
    auto ini = iniPathFor(executable, launcherPathStyle(context));
    // A path with no "." gives no INI; the caller gets false and `path` is left as it was.
    if (!ini)
        return false;
    path = std::move(*ini);
    return true;
}

WideString perUserIniFile(const LaunchContext& context, const WideString& sourcePath, bool createFolders) {
    if (sourcePath.empty())
        return {};
    PerUserLocation location = perUserLocation(platform::environmentVariable(u"APPDATA"), context.product->name,
                                               context.product->code, sourcePath, launcherPathStyle(context));
    // Parent before child, and nothing at all when the file is empty because APPDATA is unset or
    // not a full path.
    if (createFolders && !location.file.empty()) {
        platform::createDirectory(location.productFolder);
        platform::createDirectory(location.codeFolder);
    }
    return location.file;
}

WideString noPerUserCopyReason(const LaunchContext& context) {
    const WideString appData = platform::environmentVariable(u"APPDATA");
    // Unset and relative values get separate reasons, the full-path test using the same style as
    // perUserIniFile so the reason matches its empty result.
    if (appData.empty())
        return u"APPDATA is not set";
    if (!isFullPath(appData, launcherPathStyle(context)))
        return u"APPDATA " + appData + u" is not a full path";
    return {};
}

WideString launcherPerUserIniFile(const LaunchContext& context, bool createFolders) {
    WideString executable;
    if (!getModulePath(context, executable))
        return {};
    return perUserIniFile(context, executable, createFolders);
}

bool isNtPlatform() { return platform::isNtPlatform(); }

} // namespace vesk
