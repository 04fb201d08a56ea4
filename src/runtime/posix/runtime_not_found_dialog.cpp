#include "runtime/runtime_not_found_dialog.h"

#include "runtime/not_found_message.h"

#include <cstdio>

namespace vesk {

// The host has no dialogs: the message the dialog would show, then the download address, go to
// standard error, and the launch ends as after Cancel.
bool askForRuntime(LaunchContext& context, RuntimeChoice&) {
    const std::string text = toUtf8(composeNotFoundMessage(context)) + "\n" + toUtf8(downloadPageOf(context)) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    return false;
}

} // namespace vesk
