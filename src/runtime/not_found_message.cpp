#include "runtime/not_found_message.h"

#include "shared/error_reporter.h"
#include "shared/launch_context.h"

namespace vesk {

WideString describeVersionRequirement(const LaunchContext& context) {
    const bool hasLower = !JavaVersion::isAny(context.minVersion);
    const bool hasUpper = !JavaVersion::isAny(context.maxVersion);
    const WideString lower = JavaVersion::toText(context.minVersion);
    const WideString upper = JavaVersion::toText(context.maxVersion);
    if (!hasLower && !hasUpper)
        return ErrorReporter::loadMessage(msgLatestVersion);
    if (!hasLower)
        return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgMaximumVersion), upper);
    if (!hasUpper)
        return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgMinimumVersion), lower);
    if (JavaVersion::sameNumbers(context.minVersion, context.maxVersion))
        return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgExactVersion), lower);
    return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgVersionRange), lower, upper);
}

WideString composeNotFoundMessage(const LaunchContext& context) {
    const MessageId row = context.vmType == VmType::server ? msgServerRuntimeNotFound : msgRuntimeNotFound;
    return ErrorReporter::formatMessage(ErrorReporter::loadMessage(row), describeVersionRequirement(context));
}

WideString downloadPageOf(const LaunchContext& context) {
    return context.downloadPage.empty() ? WideString(defaultDownloadPage) : context.downloadPage;
}

} // namespace vesk
