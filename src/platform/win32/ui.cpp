#include "platform/ui.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

void prepareWindowing() { DefWindowProcW(nullptr, WM_NULL, 0, 0); }

void showErrorBox(WindowHandle owner, const WideString& text, const WideString&) {
    // A null caption makes the system show its default one ("Error").
    MessageBoxW(static_cast<HWND>(owner), wide(text), nullptr, MB_ICONERROR);
}

} // namespace vesk::platform
