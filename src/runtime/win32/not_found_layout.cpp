#include "runtime/win32/not_found_layout.h"

#include "resources/resource_ids.h"
#include "ui/dialog_geometry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vesk {
namespace {

// How each control follows the dialog's growth (see AnchorFlags).
std::uint32_t followingFlags(HWND control) {
    switch (GetDlgCtrlID(control)) {
    case IDOK:
    case IDCANCEL:
    case IDC_BROWSE:
        return AnchorMoveX | AnchorMoveY;
    case IDC_RUNTIME_FOLDER:
    case IDC_BROWSE_HINT:
        return AnchorStretchX | AnchorMoveY;
    case IDC_NOT_FOUND_MESSAGE:
        return AnchorStretchX | AnchorStretchY;
    case IDC_DOWNLOAD_LINK:
        return AnchorMoveY; // its width follows its own text
    case IDC_ERROR_ICON:
        return 0;
    default: {
        // The template's two controls without an id: the group box around everything, which
        // grows, and the "JRE Path:" label below the texts.
        wchar_t kind[8] = {};
        GetClassNameW(control, kind, 8);
        const bool groupBox =
            lstrcmpiW(kind, L"Button") == 0 && (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        return groupBox ? AnchorStretchX | AnchorStretchY : AnchorMoveY;
    }
    }
}

Rect rectInDialog(HWND dialog, HWND control) {
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right, r.bottom};
}

std::wstring textOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The text's size as a static draws it: one line, or broken into lines within `width`.
SIZE measuredText(HDC dc, const std::wstring& text, LONG width, UINT format) {
    RECT r = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_EXPANDTABS | format);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// What a window may grow by on one axis: what is wanted, at most what the area leaves.
std::int32_t growthWithin(std::int32_t wanted, std::int32_t windowSize, std::int32_t areaSize) {
    return std::clamp(wanted, 0, std::max(0, areaSize - windowSize));
}

static BOOL CALLBACK collectControl(HWND control, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(control);
    return TRUE;
}

} // namespace

void fitNotFoundDialogToTexts(HWND dialog) {
    HWND message = GetDlgItem(dialog, IDC_NOT_FOUND_MESSAGE);
    HWND link = GetDlgItem(dialog, IDC_DOWNLOAD_LINK);
    if (!message || !link)
        return;
    const Rect messageRect = rectInDialog(dialog, message);
    const Rect linkRect = rectInDialog(dialog, link);
    RECT window = {};
    GetWindowRect(dialog, &window);
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);

    HDC dc = GetDC(dialog);
    if (!dc)
        return;
    const HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    // The address is one word: it keeps to one line, and the texts' column (the message's
    // width) widens for it, as it does for a word of the message longer than the column.
    const SIZE address = measuredText(dc, textOf(link), 0, DT_SINGLELINE);
    const std::wstring messageText = textOf(message);
    const std::int32_t columnWidth = messageRect.right - messageRect.left;
    const SIZE widestLine = measuredText(dc, messageText, columnWidth, DT_WORDBREAK);
    const std::int32_t dx =
        growthWithin(std::max(linkRect.left + address.cx - messageRect.right, widestLine.cx - columnWidth),
                     window.right - window.left, area.right - area.left);
    const SIZE lines = measuredText(dc, messageText, columnWidth + dx, DT_WORDBREAK);
    const std::int32_t dy = growthWithin(lines.cy - (messageRect.bottom - messageRect.top), window.bottom - window.top,
                                         area.bottom - area.top);
    SelectObject(dc, previousFont);
    ReleaseDC(dialog, dc);

    if (dx || dy) {
        SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        std::vector<HWND> controls;
        EnumChildWindows(dialog, collectControl, reinterpret_cast<LPARAM>(&controls));
        for (HWND control : controls) {
            if (GetParent(control) != dialog)
                continue;
            const Rect now = rectInDialog(dialog, control);
            const Rect placed = anchoredRect(now, now, followingFlags(control), dx, dy);
            if (placed != now)
                SetWindowPos(control, nullptr, placed.left, placed.top, placed.right - placed.left,
                             placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Never narrower than the template made it, never past the texts' column.
    const std::int32_t linkWidth = std::min<std::int32_t>(
        std::max<std::int32_t>(address.cx, linkRect.right - linkRect.left), messageRect.right + dx - linkRect.left);
    SetWindowPos(link, nullptr, 0, 0, linkWidth, linkRect.bottom - linkRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace vesk
