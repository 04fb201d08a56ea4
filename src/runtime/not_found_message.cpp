#include "runtime/not_found_message.h"

#include "shared/error_reporter.h"
#include "shared/launch_context.h"

namespace vesk {
namespace {

// A bound as the user wrote it. An upper bound fills the numbers it was not given with 65535
// (noUpperBound), which the text form drops only from the end: "17" is held as
// 17.65535.65535.65535 and would be written 17.65535. Written as zeros, the fillers read 17.0, as "11" reads 11.0 as a
// lower bound.
WideString boundText(JavaVersion bound) {
    for (std::size_t i = bound.numbers.size() - 1; i > 0 && bound.numbers[i] == noUpperBound; --i)
        bound.numbers[i] = 0;
    return JavaVersion::toText(bound);
}

} // namespace

WideString describeVersionRequirement(const LaunchContext& context) {
    const bool hasLower = !JavaVersion::isAny(context.runtimeFilter->minVersion);
    const bool hasUpper = !JavaVersion::isAny(context.runtimeFilter->maxVersion);
    const WideString lower = boundText(context.runtimeFilter->minVersion);
    const WideString upper = boundText(context.runtimeFilter->maxVersion);
    if (!hasLower && !hasUpper)
        return ErrorReporter::loadMessage(msgLatestVersion);
    if (!hasLower)
        return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgMaximumVersion), upper);
    if (!hasUpper)
        return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgMinimumVersion), lower);
    if (JavaVersion::sameNumbers(context.runtimeFilter->minVersion, context.runtimeFilter->maxVersion))
        return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgExactVersion), lower);
    return ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgVersionRange), lower, upper);
}

WideString composeNotFoundMessage(const LaunchContext& context) {
    const MessageId row =
        context.runtimeFilter->vmType == VmType::server ? msgServerRuntimeNotFound : msgRuntimeNotFound;
    return ErrorReporter::formatMessage(ErrorReporter::loadMessage(row), describeVersionRequirement(context));
}

WideString downloadPageOf(const LaunchContext& context) {
    return context.application->downloadPage.empty() ? WideString(defaultDownloadPage)
                                                     : context.application->downloadPage;
}

} // namespace vesk
