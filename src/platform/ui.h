// The little user interface the launch logic needs directly.
#pragma once

#include "core/text.h"
#include "platform/handle.h"

namespace vesk::platform {

// Lets the system set up the thread's windowing state before any window or dialog exists.
void prepareWindowing();

// A modal error box: error icon, one OK button, the system's default caption.
void showErrorBox(WindowHandle owner, const WideString& text);

} // namespace vesk::platform
