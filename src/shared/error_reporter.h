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
    static void showErrorWith(platform::WindowHandle owner, const WideString& format, const MessageValue& value);
    static void showErrorWith2(platform::WindowHandle owner, const WideString& format, const MessageValue& first,
                               const MessageValue& second);
};

} // namespace vesk
