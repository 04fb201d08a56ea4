// Resizable dialogs (a size grip, a minimum size, controls that follow the client area) and
// window centring. Windows only.
#pragma once

#include "ui/dialog_geometry.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace vesk {

// One row of a dialog's anchor table; the table ends with {-1, 0}.
struct AnchorEntry {
    std::int32_t controlId;
    std::uint32_t flags;
};

struct ControlAnchor {
    std::int32_t controlId = 0;
    std::uint32_t flags = 0;
    Rect initialRect; // in the dialog's client coordinates, as the control was at initialisation
};

inline constexpr int sizeGripId = 59393;

struct DialogLayout {
    std::vector<ControlAnchor> anchors; // the size grip's first (if any), then the table's
    std::int32_t initialClientWidth = 0;
    std::int32_t initialClientHeight = 0;
    std::int32_t minTrackWidth = -1;
    std::int32_t minTrackHeight = -1;
    bool hasGrip = false;
};

// Called while the dialog handles WM_INITDIALOG, once its controls exist.
void initDialogLayout(DialogLayout& layout, HWND dialog, const AnchorEntry* table, bool addGrip, bool useMinTrackSize,
                      DWORD forcedStyle);

// Every message of the dialog comes here first; true when it was handled, with its result.
bool handleLayoutMessage(DialogLayout& layout, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result);

void relayoutDialog(const DialogLayout& layout, HWND dialog, std::int32_t cx, std::int32_t cy);

void positionAnchoredControl(const DialogLayout& layout, HWND dialog, const ControlAnchor& anchor, std::int32_t cx,
                             std::int32_t cy);

// Over the reference window (by default the parent of a child window, else the owner) when that
// is visible and not minimised, otherwise over the work area; kept inside the work area (or the
// parent's client area for a child window).
void centerWindow(HWND window, HWND reference);

} // namespace vesk
