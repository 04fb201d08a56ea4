// Error message boxes with texts from the numbered string table.
#pragma once

#include "core/text.h"
#include "platform/format.h"
#include "platform/handle.h"

#include <cstdint>

namespace vesk {

// String-table numbers of the launcher's messages.
enum MessageId : std::uint32_t {
    msgWindowsException = 202,
    msgJniException = 203,
    msgServerRuntimeNotFound = 206,
    msgRuntimeNotFound = 207,
    msgModulePathFailed = 208,
    msgClassPathMissing = 209,
    msgMainClassMissing = 210,
    msgMainClassLoadFailed = 211,
    msgCreateJavaVMMissing = 212,
    msgCreateVmFailed = 213,
    msgBrowseForRuntime = 214,
    msgMainClassNotFound = 215,
    msgMainMethodNotFound = 216,
    msgLatestVersion = 217,
    msgMaximumVersion = 218,
    msgMinimumVersion = 219,
    msgExactVersion = 220,
    msgVersionRange = 221,
    msgJvmLibraryLoadFailed = 222,
    msgReasonUnknown = 225,
    msgReasonDetached = 226,
    msgReasonVersion = 227,
    msgReasonMemory = 228,
    msgReasonExists = 229,
    msgReasonInvalid = 230,
};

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
