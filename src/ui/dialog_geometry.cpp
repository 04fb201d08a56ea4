/*
 * Does the arithmetic behind anchored controls and window centring, with no window calls.
 */
#include "ui/dialog_geometry.h"

namespace vesk {

// With initial {10,10,100,30} and dx 20, AnchorStretchX gives right 120 and keeps current.left;
// AnchorMoveX gives left 30 and right 120.
Rect anchoredRect(const Rect& initial, const Rect& current, std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
    Rect placed = current;
    if (flags & (AnchorStretchX | AnchorMoveX)) {
        placed.right = initial.right + dx;
        if (flags & AnchorMoveX)
            placed.left = initial.left + dx;
    }
    if (flags & (AnchorStretchY | AnchorMoveY)) {
        placed.bottom = initial.bottom + dy;
        if (flags & AnchorMoveY)
            placed.top = initial.top + dy;
    }
    return placed;
}

Point centeredPosition(std::int32_t width, std::int32_t height, const Rect& centre, const Rect& area) {
    // Every division truncates toward zero, as C++ integer division does.
    Point position{(centre.left + centre.right) / 2 - width / 2, (centre.top + centre.bottom) / 2 - height / 2};
    // Left is checked before right: a window 1200 wide, centred on 0..1000, starts at -100, is
    // moved to 0, and overhangs on the right.
    if (position.x < area.left)
        position.x = area.left;
    else if (position.x + width > area.right)
        position.x = area.right - width;
    if (position.y < area.top)
        position.y = area.top;
    else if (position.y + height > area.bottom)
        position.y = area.bottom - height;
    return position;
}

} // namespace vesk
