#include "shared/launcher_location.h"

#include "platform/process.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"

namespace vesk {

bool getModulePath(const LaunchContext& context, WideString& path) {
    std::uint32_t error = 0;
    if (platform::executablePath(path, error))
        return true;
    ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgWindowsException),
                                  ErrorReporter::loadMessage(msgModulePathFailed), static_cast<std::int32_t>(error));
    return false;
}

} // namespace vesk
