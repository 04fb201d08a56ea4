#include "platform/ui.h"

#include "platform/standard_streams.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

void prepareWindowing() { DefWindowProcW(nullptr, WM_NULL, 0, 0); }

void showErrorBox(WindowHandle owner, const WideString& text, const WideString& consoleText) {
    // Only the console variant: a GUI launcher started with handles of its caller's keeps its
    // messages in boxes.
    if (isConsoleProgram())
        writeMessageToStandardError(consoleText);
    // A null caption makes the system show its default one ("Error").
    MessageBoxW(static_cast<HWND>(owner), wide(text), nullptr, MB_ICONERROR);
}

} // namespace vesk::platform
