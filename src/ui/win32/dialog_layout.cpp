/*
 * Makes Win32 dialogs resizable and centres windows. initDialogLayout records the initial client
 * size, an optional size grip, a minimum size and each control's rectangle in client coordinates.
 * handleLayoutMessage turns WM_SIZE into relayoutDialog and answers WM_GETMINMAXINFO;
 * positionAnchoredControl then moves each control by the client area's growth through
 * anchoredRect. The DialogLayout filled at initialisation is the only state, and every later pass
 * reads it. centerWindow places a window with centeredPosition.
 */
#include "ui/win32/dialog_layout.h"

namespace vesk {
namespace {

Rect rectOf(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

bool isChildWindow(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0; }

// A control's window rectangle in the dialog's client coordinates.
bool controlRect(HWND dialog, HWND control, Rect& rect) {
    RECT r;
    if (!control || !GetWindowRect(control, &r))
        return false;
    // GetWindowRect gives screen coordinates; mapping from the desktop (nullptr) turns the RECT's
    // two corners into the dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    rect = rectOf(r);
    return true;
}

HWND createSizeGrip(HWND dialog, int width, int height) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    // Given the whole client area, the grip aligns itself to its bottom-right corner at the
    // system's size-box size.
    return CreateWindowExW(
        0, L"SCROLLBAR", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, 0, 0, width,
        height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(sizeGripId)), instance, nullptr);
}

} // namespace

void initDialogLayout(DialogLayout& layout, HWND dialog, const AnchorEntry* table, bool addGrip, bool useMinTrackSize,
                      DWORD forcedStyle) {
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    // The forced styles are added only when some are missing, and the other style bits are kept.
    if ((static_cast<DWORD>(style) & forcedStyle) != forcedStyle)
        SetWindowLongW(dialog, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) | forcedStyle));
    const bool child = isChildWindow(dialog);
    if (!child) {
        SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
        // No small icon of its own: say so explicitly, so the caption shows none.
        if (!SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0))
            SendMessageW(dialog, WM_SETICON, ICON_SMALL, 0);
    }
    // A repeated initialisation replaces the grip it made before.
    if (HWND grip = GetDlgItem(dialog, sizeGripId);
        grip && !layout.anchors.empty() && (layout.anchors.front().flags & AnchorGrip))
        DestroyWindow(grip);

    layout.anchors.clear();
    // -1 means no minimum; handleLayoutMessage and relayoutDialog apply a minimum only when both
    // values are set.
    layout.minTrackWidth = layout.minTrackHeight = -1;
    RECT client = {};
    GetClientRect(dialog, &client);
    // The client rectangle starts at 0,0, so right and bottom are the width and height from which
    // every later dx and dy is measured.
    layout.initialClientWidth = client.right;
    layout.initialClientHeight = client.bottom;
    layout.hasGrip = false;

    // A grip with this id that this layout did not make is left in place, and no second one is
    // added. Only a grip made here goes first in anchors with AnchorGrip, which the check above
    // relies on.
    if (addGrip && !GetDlgItem(dialog, sizeGripId)) {
        if (HWND grip = createSizeGrip(dialog, client.right, client.bottom)) {
            layout.hasGrip = true;
            ControlAnchor anchor{sizeGripId, AnchorMoveX | AnchorMoveY | AnchorRepaint | AnchorGrip, {}};
            controlRect(dialog, grip, anchor.initialRect);
            layout.anchors.push_back(anchor);
        }
    }
    if (useMinTrackSize) {
        RECT r = {};
        // A top-level dialog's minimum is its window size, the size WM_GETMINMAXINFO works in. A
        // child's minimum is its client size, which relayoutDialog compares with the client size
        // from WM_SIZE.
        if (child)
            GetClientRect(dialog, &r);
        else
            GetWindowRect(dialog, &r);
        layout.minTrackWidth = r.right - r.left;
        layout.minTrackHeight = r.bottom - r.top;
    }
    for (const AnchorEntry* entry = table; entry && !(entry->controlId == -1 && entry->flags == 0); ++entry) {
        // A control that does not exist is still recorded; the layout passes skip it.
        ControlAnchor anchor{entry->controlId, entry->flags, {}};
        controlRect(dialog, GetDlgItem(dialog, entry->controlId), anchor.initialRect);
        layout.anchors.push_back(anchor);
    }
}

bool handleLayoutMessage(DialogLayout& layout, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result) {
    switch (message) {
    case WM_SIZE:
        if (layout.hasGrip) {
            if (HWND grip = GetDlgItem(dialog, sizeGripId)) {
                // A maximised window cannot be resized by dragging, so the grip stays hidden until
                // the window is restored.
                if (wParam == SIZE_MAXIMIZED)
                    ShowWindow(grip, SW_HIDE);
                else if (wParam == SIZE_RESTORED)
                    ShowWindow(grip, SW_SHOW);
            }
        }
        // lParam carries the new client width and height in its low and high words; a minimised
        // dialog is left as it was.
        if (wParam != SIZE_MINIMIZED)
            relayoutDialog(layout, dialog, static_cast<std::int16_t>(LOWORD(lParam)),
                           static_cast<std::int16_t>(HIWORD(lParam)));
        result = 0;
        return true;
    case WM_GETMINMAXINFO:
        // Only the minimum tracking size changes; the other limits stay as the system filled them
        // in.
        if (layout.minTrackWidth != -1 && layout.minTrackHeight != -1) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = layout.minTrackWidth;
            info->ptMinTrackSize.y = layout.minTrackHeight;
        }
        result = 0;
        return true;
    default:
        return false;
    }
}

void relayoutDialog(const DialogLayout& layout, HWND dialog, std::int32_t cx, std::int32_t cy) {
    // A top-level dialog is kept from shrinking by WM_GETMINMAXINFO; a child one only here.
    if (isChildWindow(dialog) && layout.minTrackWidth != -1 && layout.minTrackHeight != -1) {
        cx = cx < layout.minTrackWidth ? layout.minTrackWidth : cx;
        cy = cy < layout.minTrackHeight ? layout.minTrackHeight : cy;
    }
    // Drawing stays off while the controls move one by one, and the dialog repaints once.
    const bool redrawOff = IsWindowVisible(dialog);
    // WM_SETREDRAW with TRUE also makes a window visible, so a hidden dialog is not sent the pair.
    if (redrawOff)
        SendMessageW(dialog, WM_SETREDRAW, FALSE, 0);
    for (const ControlAnchor& anchor : layout.anchors)
        positionAnchoredControl(layout, dialog, anchor, cx, cy);
    if (redrawOff)
        SendMessageW(dialog, WM_SETREDRAW, TRUE, 0);
    // Repaints the dialog and all its children once, immediately rather than at the next message.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void positionAnchoredControl(const DialogLayout& layout, HWND dialog, const ControlAnchor& anchor, std::int32_t cx,
                             std::int32_t cy) {
    HWND control = GetDlgItem(dialog, anchor.controlId);
    Rect current;
    if (!controlRect(dialog, control, current))
        return;
    // dx and dy are the growth since initialisation: an initial client width of 400 and a cx of
    // 460 give dx 60, so an AnchorMoveX control sits 60 pixels right of where it started.
    const Rect placed = anchoredRect(anchor.initialRect, current, anchor.flags, cx - layout.initialClientWidth,
                                     cy - layout.initialClientHeight);
    if (anchor.flags & AnchorRepaint)
        InvalidateRect(control, nullptr, TRUE);
    // AnchorRepaint is among the placement flags, so a repaint-only control is also set to a
    // rectangle equal to its current one; AnchorGrip alone moves nothing.
    if (anchor.flags & anchorPlacementFlags)
        SetWindowPos(control, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void centerWindow(HWND window, HWND reference) {
    const bool child = isChildWindow(window);
    if (!reference)
        reference = child ? GetParent(window) : GetWindow(window, GW_OWNER);
    RECT own = {};
    GetWindowRect(window, &own);
    RECT area = {};
    RECT centre = {};
    if (!child) {
        // A hidden or minimised reference is dropped, and the window is centred on the work area
        // instead.
        if (reference && (!IsWindowVisible(reference) || IsIconic(reference)))
            reference = nullptr;
        // SPI_GETWORKAREA gives the primary monitor's work area in screen coordinates, the space
        // SetWindowPos uses for a top-level window.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        if (reference)
            GetWindowRect(reference, &centre);
        else
            centre = area;
    } else {
        HWND parent = GetParent(window);
        GetClientRect(parent, &area);
        if (reference) {
            GetClientRect(reference, &centre);
            // Mapped into the parent's client coordinates, the ones SetWindowPos takes for a child
            // window.
            MapWindowPoints(reference, parent, reinterpret_cast<POINT*>(&centre), 2);
        }
    }
    const Point position = centeredPosition(own.right - own.left, own.bottom - own.top, rectOf(centre), rectOf(area));
    SetWindowPos(window, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace vesk
