#include "ui/dialog_geometry.h"

#include <gtest/gtest.h>

namespace vesk {

void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

namespace {

struct AnchorCase {
    const char* name;
    std::uint32_t flags;
    Rect expected;
};

// Growing the client area by 120 x 40. The control started at (10, 20)-(60, 50) and was moved a
// little since, so that an edge the flags do not move shows that it stays where it is now.
TEST(AnchoredRect, FollowsTheGrowthOnTheAxesItsFlagsName) {
    const Rect initial{10, 20, 60, 50};
    const Rect current{11, 22, 63, 54};
    const AnchorCase cases[] = {
        {"move both ways keeps the size", AnchorMoveX | AnchorMoveY, {130, 60, 180, 90}},
        {"stretch both ways keeps the corner", AnchorStretchX | AnchorStretchY, {11, 22, 180, 90}},
        {"wider and moved down", AnchorStretchX | AnchorMoveY, {11, 60, 180, 90}},
        {"stretch and move on one axis is a move", AnchorStretchX | AnchorMoveX, {130, 22, 180, 54}},
        {"only across", AnchorStretchX, {11, 22, 180, 54}},
        {"no placement flags", AnchorRepaint, current},
    };
    for (const AnchorCase& c : cases)
        EXPECT_EQ(anchoredRect(initial, current, c.flags, 120, 40), c.expected) << c.name;
}

TEST(AnchoredRect, RepeatedPassesAccumulateNoError) {
    const Rect initial{10, 20, 60, 50};
    Rect placed = initial;
    for (int step = 1; step <= 50; ++step)
        placed = anchoredRect(initial, placed, AnchorMoveX | AnchorStretchY, step % 7, -(step % 3));
    EXPECT_EQ(placed, anchoredRect(initial, initial, AnchorMoveX | AnchorStretchY, 50 % 7, -(50 % 3)));
    EXPECT_EQ(anchoredRect(initial, placed, AnchorMoveX | AnchorStretchY, 0, 0), initial);
}

TEST(CenteredPosition, CentresAndStaysInsideTheArea) {
    const Rect workArea{0, 0, 1024, 768};
    // Odd widths: (0 + 1024) / 2 - 401 / 2 = 512 - 200.
    EXPECT_EQ(centeredPosition(401, 301, workArea, workArea), (Point{312, 234}));
    // Centred on an owner spanning 900 to 1100: 1000 - 150 = 850 would end at 1150, past 1024.
    EXPECT_EQ(centeredPosition(300, 100, Rect{900, 300, 1100, 500}, workArea), (Point{724, 350}));
    // Wider and taller than the area: the left and top edges win.
    EXPECT_EQ(centeredPosition(1500, 900, workArea, workArea), (Point{0, 0}));
    // An owner off the top-left: pushed back inside.
    EXPECT_EQ(centeredPosition(200, 100, Rect{-300, -300, -100, -100}, Rect{0, 30, 1024, 768}), (Point{0, 30}));
    // Truncation toward zero for negative sums: (-5 + 0) / 2 = -2, 5 / 2 = 2, -4 kept outside no area.
    EXPECT_EQ(centeredPosition(5, 5, Rect{-5, -5, 0, 0}, Rect{-100, -100, 100, 100}), (Point{-4, -4}));
}

} // namespace
} // namespace vesk
