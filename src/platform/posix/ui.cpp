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

} // namespace vesk::platform
