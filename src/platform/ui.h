// The little user interface the launch logic needs directly.
#pragma once

#include "core/text.h"
#include "platform/handle.h"

namespace vesk::platform {

// Lets the system set up the thread's windowing state before any window or dialog exists.
void prepareWindowing();

// A modal error box: error icon, one OK button, the system's default caption. A console program
// writes `consoleText` to standard error first (the box still shows, so that a launcher started
// from the desktop does not vanish with its message); the host, which has no boxes, only does that.
void showErrorBox(WindowHandle owner, const WideString& text, const WideString& consoleText);

} // namespace vesk::platform
