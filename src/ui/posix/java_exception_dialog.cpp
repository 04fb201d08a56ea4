#include "ui/java_exception_dialog.h"

#include <cstdio>

namespace vesk {

// The host has no dialogs: the stack trace the dialog would show goes to standard error between
// two marker lines, and the application goes on as after Ignore.
bool showJavaExceptionDialog(const WideString& text) {
    if (text.empty())
        return false;
    // The VM may have left its "Exception in thread" header without a line end.
    std::fputs("\n--- uncaught exception ---\n", stderr);
    std::fputs(toUtf8(text).c_str(), stderr);
    std::fputs("--- end of uncaught exception ---\n", stderr);
    std::fflush(stderr);
    return false;
}

} // namespace vesk
