#include "shared/error_reporter.h"

#include "platform/resources.h"
#include "platform/ui.h"
#include "shared/trace.h"

namespace vesk {

WideString ErrorReporter::loadMessage(std::uint32_t id) { return platform::loadStringResource(id); }

WideString ErrorReporter::formatMessage(const WideString& format, const MessageValue& value) {
    return platform::formatText(format, {value});
}

WideString ErrorReporter::formatMessage(const WideString& format, const MessageValue& first,
                                        const MessageValue& second) {
    return platform::formatText(format, {first, second});
}

void ErrorReporter::showError(platform::WindowHandle owner, const WideString& text) {
    trace::line({u"error message: ", text});
    if (!trace::replacesMessageBoxes())
        platform::showErrorBox(owner, text);
}

void ErrorReporter::showErrorWith(platform::WindowHandle owner, const WideString& format, const MessageValue& value) {
    showError(owner, formatMessage(format, value));
}

void ErrorReporter::showErrorWith2(platform::WindowHandle owner, const WideString& format, const MessageValue& first,
                                   const MessageValue& second) {
    showError(owner, formatMessage(format, first, second));
}

} // namespace vesk
