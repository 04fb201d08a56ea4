#include "platform/ui.h"

#include "platform/standard_streams.h"

namespace vesk::platform {

void prepareWindowing() {}

// The host has no message boxes: each box becomes its text on standard error, ended by one
// line feed.
void showErrorBox(WindowHandle, const WideString&, const WideString& consoleText) {
    writeMessageToStandardError(consoleText);
}

} // namespace vesk::platform
