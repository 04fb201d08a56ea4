/*
 * Subclasses an existing static control so that it draws and behaves as a link. attach stores this
 * object in the window's user data and swaps in procedure, which routes every message to handle;
 * handle passes what it does not take to the static's previous procedure through passOn.
 * initialise then decides whether the static is a text kind that can be painted as a link, and
 * sets up the hand cursor, fonts, tooltip and link rectangle; for link-painted statics it also
 * reads the link colours from the current user's browser settings. The window text serves both as
 * the shown label and as the address the shell opens; opening it successfully marks the link
 * visited.
 */
#include "runtime/win32/hyperlink_control.h"

#include "platform/registry.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide.h"
#include "runtime/link_colour.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <array>

namespace vesk {
namespace {

// The hand: "." transparent, B black, W white; the rows below 21 are transparent.
constexpr const char* handPicture[] = {
    ".....BB.........................", "....BWWB........................", "....BWWB........................",
    "....BWWB........................", "....BWWB........................", "....BWWBBB......................",
    "....BWWBWWBBB...................", "....BWWBWWBWWBB.................", "....BWWBWWBWWBWB................",
    "BBB.BWWBWWBWWBWWB...............", "BWWBBWWWWWWWWBWWB...............", "BWWWBWWWWWWWWWWWB...............",
    ".BWWBWWWWWWWWWWWB...............", "..BWBWWWWWWWWWWWB...............", "..BWWWWWWWWWWWWWB...............",
    "...BWWWWWWWWWWWWB...............", "...BWWWWWWWWWWWB................", "....BWWWWWWWWWWB................",
    "....BWWWWWWWWWWB................", ".....BWWWWWWWWB.................", ".....BWWWWWWWWB.................",
    ".....BBBBBBBBBB.................",
};
// 32 by 32 pixels at one bit per pixel, so each row of each mask plane takes 4 bytes.
constexpr int cursorSize = 32;
constexpr int cursorRowBytes = cursorSize / 8;

// Builds the two monochrome masks CreateCursor expects. The AND plane starts all ones, letting the
// screen show through, and each pixel other than '.' clears its bit. The XOR plane starts all zero
// and each 'W' sets its bit. So B gives AND 0 / XOR 0 (black), W gives 0 / 1 (white), and '.'
// gives 1 / 0 (transparent). Rows below the picture keep the transparent start values. The hotspot
// (5, 0) is the first 'B' of row 0.
HCURSOR createHandCursor() {
    std::array<BYTE, cursorSize * cursorRowBytes> andPlane;
    std::array<BYTE, cursorSize * cursorRowBytes> xorPlane{};
    andPlane.fill(0xFF);
    for (int row = 0; row < static_cast<int>(std::size(handPicture)); ++row)
        for (int x = 0; x < cursorSize; ++x) {
            const char pixel = handPicture[row][x];
            // Pixels run from the high bit down: x = 10 lands in byte 10 / 8 = 1 of its row, with
            // bit 0x80 >> 2 = 0x20.
            const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            const auto index = static_cast<std::size_t>(row * cursorRowBytes + x / 8);
            if (pixel != '.')
                andPlane[index] &= static_cast<BYTE>(~bit);
            if (pixel == 'W')
                xorPlane[index] |= bit;
        }
    return CreateCursor(GetModuleHandleW(nullptr), 5, 0, cursorSize, cursorSize, andPlane.data(), xorPlane.data());
}

// A colour value: a string of at most 12 characters with its terminator, "red,green,blue".
void readColourValue(const platform::RegistryKey& key, const WideString& name, COLORREF& colour) {
    // When shortText yields nothing or parseLinkColour rejects the text, `colour` keeps the value
    // it had, which is the member's default.
    const auto text = key.shortText(name, maxLinkColourLength + 1);
    if (!text)
        return;
    if (const auto parsed = parseLinkColour(*text))
        colour = RGB(parsed->red, parsed->green, parsed->blue);
}

// The comparison ignores case. A longer class name comes back cut to 7 characters, and that can
// never equal "static".
bool isStaticClass(HWND window) {
    wchar_t name[8] = {};
    GetClassNameW(window, name, 8);
    return lstrcmpiW(name, L"static") == 0;
}

} // namespace

bool HyperlinkControl::attach(HWND staticWindow) {
    window_ = staticWindow;
    // A font set before attach is kept; otherwise the static's own font is used, which may be
    // null.
    if (!normalFont_)
        normalFont_ = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    // The pointer is stored before the procedure is swapped, so procedure finds this object for
    // the first message routed to it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // SetWindowLongPtrW returns zero both on failure and when the previous value was zero.
    // Clearing the last error first lets the check below tell the two apart.
    SetLastError(0);
    const LONG_PTR previous =
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HyperlinkControl::procedure));
    if (!previous && GetLastError() != 0) {
        // On failure the static keeps its own procedure, and the window no longer holds a pointer
        // to this object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        return false;
    }
    previousProcedure_ = reinterpret_cast<WNDPROC>(previous);
    initialise();
    return true;
}

void HyperlinkControl::initialise() {
    if (isStaticClass(window_)) {
        const LONG style = GetWindowLongW(window_, GWL_STYLE) | SS_NOTIFY; // mouse input reaches the static
        SetWindowLongW(window_, GWL_STYLE, style);
        // The low byte of the style is the static's kind. Icon, rectangle and frame kinds,
        // owner-drawn, bitmap and metafile statics keep their own painting.
        const int kind = style & 0xFF;
        if ((kind >= SS_ICON && kind <= SS_WHITEFRAME) || kind == SS_OWNERDRAW || kind == SS_BITMAP ||
            kind == SS_ENHMETAFILE)
            paintAsLink_ = false;
    }
    handCursor_.reset(createHandCursor());
    if (paintAsLink_) {
        // Without a font from the static, the system's icon-title font is created and owned here.
        // If that also fails, normalFont_ stays null, and createLinkFont falls back to the stock
        // system font.
        if (!normalFont_) {
            LOGFONTW iconTitle = {};
            if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(iconTitle), &iconTitle, 0)) {
                ownedNormalFont_.reset(CreateFontIndirectW(&iconTitle));
                normalFont_ = ownedNormalFont_.get();
            }
        }
        if (!linkFont_)
            createLinkFont();
    }
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_BAR_CLASSES};
    platform::initCommonControlsEx(&classes);
    // The tooltip is owned by the static. If creation fails, tooltip_ stays null and every tooltip
    // step is skipped.
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Reads the window text only when no label is set; the resize trims the buffer to the count
    // actually copied.
    if (!label_) {
        const int length = GetWindowTextLengthW(window_);
        if (length > 0) {
            WideString text(static_cast<std::size_t>(length) + 1, u'\0');
            const int copied = GetWindowTextW(window_, reinterpret_cast<wchar_t*>(text.data()), length + 1);
            text.resize(static_cast<std::size_t>(copied));
            label_ = text;
        }
    }
    // Must run before the tool is added, because the tool's rectangle is linkRect_.
    computeLinkRect();
    if (label_) {
        // The label doubles as the address. With no window text, address_ stays empty, and the
        // control then shows no hand cursor and opens nothing.
        address_ = *label_;
        if (tooltip_) {
            SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
            TOOLINFOW tool = {};
            tool.cbSize = sizeof(tool);
            tool.hwnd = window_;
            tool.uId = 1;
            tool.rect = linkRect_;
            tool.lpszText = const_cast<wchar_t*>(platform::wide(*address_));
            SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    if (paintAsLink_)
        readColours();
}

void HyperlinkControl::createLinkFont() {
    LOGFONTW font = {};
    GetObjectW(normalFont_ ? static_cast<HGDIOBJ>(normalFont_) : GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfUnderline = TRUE;
    linkFont_.reset(CreateFontIndirectW(&font));
}

void HyperlinkControl::readColours() {
    // Only read: asking for write access as well would fail for users who may not change the key.
    const auto key = platform::RegistryKey::open(platform::RegistryRoot::currentUser,
                                                 u"Software\\Microsoft\\Internet Explorer\\Settings",
                                                 platform::RegistryView::standard);
    if (!key)
        return;
    readColourValue(key, u"Anchor Color", linkColour_);
    readColourValue(key, u"Anchor Color Visited", visitedColour_);
}

// The label is preferred; null only when neither text is set.
const WideString* HyperlinkControl::shownText() const { return label_ ? &*label_ : address_ ? &*address_ : nullptr; }

UINT HyperlinkControl::alignment() const {
    const LONG kind = GetWindowLongW(window_, GWL_STYLE) & SS_TYPEMASK;
    // Any static type other than centred or right-aligned draws left-aligned (flag 0).
    return kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : 0;
}

void HyperlinkControl::computeLinkRect() {
    const WideString* text = shownText();
    // For a destroyed window or an absent text, linkRect_ keeps its previous value.
    if (!IsWindow(window_) || !text)
        return;
    RECT client = {};
    GetClientRect(window_, &client);
    if (!paintAsLink_) {
        // A static that is not painted as a link treats its whole client area as the link.
        linkRect_ = client;
        return;
    }
    RECT measured = client;
    // The text is measured with the underlined font and wrapped to the client width. If no DC is
    // available, `measured` stays the whole client area.
    if (HDC dc = GetDC(window_)) {
        const HGDIOBJ previous = SelectObject(dc, linkFont_.get());
        DrawTextW(dc, platform::wide(*text), -1, &measured, DT_WORDBREAK | DT_CALCRECT | alignment());
        SelectObject(dc, previous);
        ReleaseDC(window_, dc);
    }
    // The measured text starts at the left edge; move it to where the alignment puts it.
    const UINT align = alignment();
    // Example: with client.right 200 and measured.right 80, centring moves the text by 60 so it
    // spans 60..140, and right alignment moves it by 120.
    if (align == DT_CENTER)
        OffsetRect(&measured, (client.right - measured.right) / 2, 0);
    else if (align == DT_RIGHT)
        OffsetRect(&measured, client.right - measured.right, 0);
    linkRect_ = measured;
}

void HyperlinkControl::paint(HDC dc) {
    RECT client = {};
    GetClientRect(window_, &client);
    // The parent's WM_CTLCOLORSTATIC reply supplies the background brush and may set the DC's
    // colours. The text colour is set afterwards, so the link colour prevails.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(window_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window_)));
    if (brush)
        FillRect(dc, &client, brush);
    SetBkMode(dc, TRANSPARENT);
    // Grey when disabled; otherwise the visited colour once opened, else the link colour.
    const COLORREF colour = !IsWindowEnabled(window_) ? GetSysColor(COLOR_GRAYTEXT)
                            : visited_                ? visitedColour_
                                                      : linkColour_;
    const COLORREF previousColour = SetTextColor(dc, colour);
    const HGDIOBJ previousFont = SelectObject(dc, linkFont_ ? linkFont_.get() : normalFont_);
    if (const WideString* text = shownText()) {
        RECT where = linkRect_;
        DrawTextW(dc, platform::wide(*text), -1, &where, DT_WORDBREAK | alignment());
    }
    // The focus rectangle frames only the text area, not the whole client.
    if (GetFocus() == window_)
        DrawFocusRect(dc, &linkRect_);
    // The DC's colour and font are restored, because the DC may belong to a caller
    // (WM_PRINTCLIENT).
    SetTextColor(dc, previousColour);
    SelectObject(dc, previousFont);
}

void HyperlinkControl::open() {
    if (!address_)
        return;
    const auto result = reinterpret_cast<INT_PTR>(
        platform::shellExecute(nullptr, L"open", platform::wide(*address_), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32. Only then is the link marked visited and
    // repainted in the visited colour.
    if (result > 32) {
        visited_ = true;
        InvalidateRect(window_, nullptr, TRUE);
    }
}

void HyperlinkControl::repaintNow() {
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
}

bool HyperlinkControl::insideLink(POINT point) const { return PtInRect(&linkRect_, point) != FALSE; }

LRESULT CALLBACK HyperlinkControl::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HyperlinkControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // With no stored pointer, messages go to DefWindowProcW, not to the static's own procedure.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT HyperlinkControl::passOn(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(previousProcedure_, window_, message, wParam, lParam);
}

LRESULT HyperlinkControl::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Mouse messages are relayed so the tooltip can see the pointer entering and leaving the
    // tool's rectangle.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL && tooltip_) {
        MSG relayed = {window_, message, wParam, lParam, 0, {}};
        SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    // The tooltip is destroyed here, and the fonts are released before the static's own handler
    // runs. normalFont_ is only cleared: unless it is ownedNormalFont_, it belongs to whoever set
    // it.
    case WM_DESTROY:
        if (tooltip_ && IsWindow(tooltip_))
            DestroyWindow(tooltip_);
        tooltip_ = nullptr;
        normalFont_ = nullptr;
        linkFont_.reset(); // no one draws with the fonts once the window is going
        ownedNormalFont_.reset();
        return passOn(message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // the background is painted with the text
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (!paintAsLink_)
            return passOn(message, wParam, lParam);
        // A DC passed in wParam, as WM_PRINTCLIENT sends it, is drawn into directly. Otherwise
        // BeginPaint/EndPaint paints the update region and validates it.
        if (wParam) {
            paint(reinterpret_cast<HDC>(wParam));
        } else {
            PAINTSTRUCT ps;
            if (HDC dc = BeginPaint(window_, &ps)) {
                paint(dc);
                EndPaint(window_, &ps);
            }
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (!paintAsLink_)
            return passOn(message, wParam, lParam);
        // A repaint draws or removes the focus rectangle.
        InvalidateRect(window_, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (address_ && insideLink(point)) {
            SetCursor(handCursor_.get());
            return 0;
        }
        return passOn(message, wParam, lParam);
    // WM_SETCURSOR's lParam holds hit-test codes, not coordinates, so the pointer position is
    // fetched and mapped into the client area.
    case WM_SETCURSOR: {
        POINT cursor = {};
        GetCursorPos(&cursor);
        ScreenToClient(window_, &cursor);
        if (address_ && insideLink(cursor))
            return TRUE; // WM_MOUSEMOVE has set the hand
        return passOn(message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
        // Pressing inside the link takes the focus and captures the mouse. Presses outside the
        // link are swallowed.
        if (insideLink(point)) {
            SetFocus(window_);
            SetCapture(window_);
        }
        return 0;
    case WM_LBUTTONUP:
        // Opens only on a release inside the link while the mouse is captured, so sliding off the
        // link before release cancels the click.
        if (GetCapture() == window_) {
            ReleaseCapture();
            if (insideLink(point))
                open();
        }
        return 0;
    case WM_CHAR:
        // WM_CHAR carries character codes, and VK_RETURN and VK_SPACE equal the carriage-return
        // and space codes.
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            open();
        return 0; // every other character is swallowed
    case WM_GETDLGCODE:
        // Asks the dialog manager for character messages, so typed characters reach the WM_CHAR
        // case.
        return DLGC_WANTCHARS;
    case WM_ENABLE:
        repaintNow();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(normalFont_);
    case WM_SETFONT:
        // A font set from outside replaces any owned one. The underlined copy is rebuilt only if
        // one existed, so a static not painted as a link never gets one, and the text is measured
        // again. LOWORD(lParam) is the redraw flag.
        normalFont_ = reinterpret_cast<HFONT>(wParam);
        ownedNormalFont_.reset();
        if (linkFont_)
            createLinkFont();
        computeLinkRect();
        if (LOWORD(lParam))
            repaintNow();
        return 0;
    case WM_UPDATEUISTATE:
    case WM_MOUSELEAVE:
        return 0;
    case WM_SIZE:
        // The link area follows the new client size, because centred or right-aligned text moves
        // with it.
        computeLinkRect();
        InvalidateRect(window_, nullptr, TRUE);
        return 0;
    default:
        return passOn(message, wParam, lParam);
    }
}

} // namespace vesk
