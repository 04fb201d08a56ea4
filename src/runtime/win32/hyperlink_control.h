// A static text control turned into a link: the browser's link colours, underlined, a hand
// cursor and a tooltip over the text, and the shell's "open" on a click, Space or Enter.
// Windows only.
#pragma once

#include "core/text.h"
#include "platform/win32/owned_gdi.h"

#include <windows.h>

#include <optional>

namespace vesk {

class HyperlinkControl {
  public:
    HyperlinkControl() = default;
    HyperlinkControl(const HyperlinkControl&) = delete;
    HyperlinkControl& operator=(const HyperlinkControl&) = delete;

    // Takes the static over; false when its window procedure cannot be replaced (it then stays a
    // plain text). The control must outlive the window.
    bool attach(HWND staticWindow);

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT passOn(UINT message, WPARAM wParam, LPARAM lParam);

    void initialise();
    void createLinkFont();
    void readColours();
    void computeLinkRect();
    void paint(HDC dc);
    void open();
    void repaintNow();
    bool insideLink(POINT point) const;
    const WideString* shownText() const;
    UINT alignment() const;

    HWND window_ = nullptr;
    WNDPROC previousProcedure_ = nullptr;
    std::optional<WideString> label_;
    std::optional<WideString> address_;
    platform::OwnedCursor handCursor_;
    HFONT normalFont_ = nullptr;          // the static's own font, or ownedNormalFont_
    platform::OwnedFont ownedNormalFont_; // made when the static had none
    platform::OwnedFont linkFont_;        // normalFont_ underlined
    RECT linkRect_ = {};
    HWND tooltip_ = nullptr;
    COLORREF linkColour_ = RGB(0, 0, 255);
    COLORREF visitedColour_ = RGB(128, 0, 128);
    bool paintAsLink_ = true;
    bool visited_ = false;
};

} // namespace vesk
