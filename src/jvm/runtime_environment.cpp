#include "jvm/runtime_environment.h"

#include "jvm/native_paths.h"
#include "platform/environment.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"

namespace vesk {

void setRuntimeEnvironment(const LaunchContext& context) {
    platform::setEnvironmentVariable(u"VESK_JVM_PATH", context.jvmLibraryPath);
    platform::setEnvironmentVariable(u"VESK_JVM_HOME", withoutLastComponents(context.jvmLibraryPath, 3, nativePathStyle));
}

void applyWorkingDirectory(const LaunchContext& context) {
    WideString executable;
    if (!getModulePath(context, executable))
        return;
    const std::size_t separator = executable.rfind(separatorOf(nativePathStyle));
    if (separator == WideString::npos || separator == 0)
        return;
    platform::setCurrentDirectory(executable.substr(0, separator));
}

} // namespace vesk
