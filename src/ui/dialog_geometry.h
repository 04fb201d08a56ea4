// The arithmetic of resizable dialogs and window centring, kept apart from the windows so that it
// can be checked on its own.
#pragma once

#include <cstdint>

namespace vesk {

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// How a control follows the dialog's client area when it grows by dx, dy.
enum AnchorFlags : std::uint32_t {
    AnchorStretchX = 0x1, // right edge moves by dx
    AnchorStretchY = 0x2, // bottom edge moves by dy
    AnchorMoveX = 0x4,    // both horizontal edges move by dx
    AnchorMoveY = 0x8,    // both vertical edges move by dy
    AnchorRepaint = 0x10, // invalidated at every layout pass
    AnchorGrip = 0x4000,  // the anchor of the size grip itself
};

inline constexpr std::uint32_t anchorPlacementFlags =
    AnchorStretchX | AnchorStretchY | AnchorMoveX | AnchorMoveY | AnchorRepaint;

// The control's new rectangle: from its initial one (never from where the last pass put it), on
// the axes its flags name; an axis without flags keeps the current rectangle's edges.
Rect anchoredRect(const Rect& initial, const Rect& current, std::uint32_t flags, std::int32_t dx, std::int32_t dy);

// Where a window of this size goes: centred on `centre`, then kept inside `area` with the left
// and top edges taking precedence.
Point centeredPosition(std::int32_t width, std::int32_t height, const Rect& centre, const Rect& area);

} // namespace vesk
