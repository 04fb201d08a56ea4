/*
 * Loads numbered message texts, formats them with one or two values, and shows them as error boxes
 * owned by the given window. Every text that would be shown is first written to the decision
 * trace. When the installed sink replaces message boxes, that trace line is all that appears. The
 * VM-output variant joins the VM's text below the message for the box and the trace, and passes
 * the bare message as the box's second text.
 */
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

// The same text goes to the box as its first and second text.
void ErrorReporter::showError(platform::WindowHandle owner, const WideString& text) {
    trace::line({u"error message: ", text});
    // No box is shown while an explaining sink turns boxes into trace lines.
    if (!trace::replacesMessageBoxes())
        platform::showErrorBox(owner, text, text);
}

WideString ErrorReporter::withVmOutput(const WideString& text, const WideString& vmOutput) {
    // With no VM output the text is returned unchanged. Otherwise "Failed\n" and "Failed" both
    // give "Failed\n\nvm text".
    if (vmOutput.empty())
        return text;
    // An empty line between them: the message's texts end with their own line feed.
    return text + (!text.empty() && text.back() == u'\n' ? u"\n" : u"\n\n") + vmOutput;
}

void ErrorReporter::showErrorWithVmOutput(platform::WindowHandle owner, const WideString& text,
                                          const WideString& vmOutput) {
    const WideString boxText = withVmOutput(text, vmOutput);
    // The trace gets the joined text, the same one the box shows.
    trace::line({u"error message: ", boxText});
    // The box's second text is the message alone, without the VM's lines.
    if (!trace::replacesMessageBoxes())
        platform::showErrorBox(owner, boxText, text);
}

void ErrorReporter::showErrorWith(platform::WindowHandle owner, const WideString& format, const MessageValue& value) {
    showError(owner, formatMessage(format, value));
}

void ErrorReporter::showErrorWith2(platform::WindowHandle owner, const WideString& format, const MessageValue& first,
                                   const MessageValue& second) {
    showError(owner, formatMessage(format, first, second));
}

} // namespace vesk
