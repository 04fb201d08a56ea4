#include "platform/ui.h"

#include <cstdio>

namespace vesk::platform {

void prepareWindowing() {}

// The host has no message boxes: each box becomes its text on standard error, ended by one
// line feed.
void showErrorBox(WindowHandle, const WideString& text) {
    std::string line = toUtf8(text);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// The host has no dialogs: the stack trace the dialog would show goes to standard error between
// two marker lines, and the application goes on as after Ignore.
bool askIgnoreJavaException(const WideString& stackTrace) {
    // The VM may have left its "Exception in thread" header without a line end.
    std::fputs("\n--- uncaught exception ---\n", stderr);
    std::fputs(toUtf8(stackTrace).c_str(), stderr);
    std::fputs("--- end of uncaught exception ---\n", stderr);
    std::fflush(stderr);
    return true;
}

} // namespace vesk::platform
