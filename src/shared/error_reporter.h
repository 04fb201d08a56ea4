// Error message boxes with texts from the numbered string table.
#pragma once

#include "core/text.h"
#include "platform/format.h"
#include "platform/handle.h"
#include "resources/message_ids.h"

#include <cstdint>

namespace vesk {

using MessageValue = platform::FormatValue;

struct ErrorReporter {
    // The string-table entry; empty when it does not exist.
    static WideString loadMessage(std::uint32_t id);
    // printf-style formatting of %s and %d, cut at 1024 characters.
    static WideString formatMessage(const WideString& format, const MessageValue& value);
    static WideString formatMessage(const WideString& format, const MessageValue& first, const MessageValue& second);

    static void showError(platform::WindowHandle owner, const WideString& text);
    // A message followed by what the VM wrote about it. The box and the decision trace show the
    // message, an empty line, then the VM's text as it wrote it; standard error, where the box is
    // written there too (the host, the console variant), gets the message alone, the VM's lines
    // having reached it already as the VM wrote them.
    static void showErrorWithVmOutput(platform::WindowHandle owner, const WideString& text, const WideString& vmOutput);
    // The box's text of such a message; the message alone when the VM wrote nothing.
    static WideString withVmOutput(const WideString& text, const WideString& vmOutput);
    static void showErrorWith(platform::WindowHandle owner, const WideString& format, const MessageValue& value);
    static void showErrorWith2(platform::WindowHandle owner, const WideString& format, const MessageValue& first,
                               const MessageValue& second);
};

} // namespace vesk
