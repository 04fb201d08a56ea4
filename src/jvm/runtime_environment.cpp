#include "jvm/runtime_environment.h"

#include "jvm/native_paths.h"
#include "platform/environment.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"

namespace vesk {

void setRuntimeEnvironment(const LaunchContext& context) {
    platform::setEnvironmentVariable(u"VESK_JVM_PATH", context.vm.jvmLibraryPath);
    platform::setEnvironmentVariable(u"VESK_JVM_HOME",
                                     withoutLastComponents(context.vm.jvmLibraryPath, 3, launcherPathStyle(context)));
}

void applyWorkingDirectory(const LaunchContext& context) {
    WideString executable;
    if (!getModulePath(context, executable))
        return;
    // Nothing to change to for a path without a folder, or one directly below the root ("/acme").
    const WideString folder = launcherFolder(executable, launcherPathStyle(context));
    if (folder.empty() || folder.size() == executable.size())
        return;
    platform::setCurrentDirectory(folder);
}

} // namespace vesk
