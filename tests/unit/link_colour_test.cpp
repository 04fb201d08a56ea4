#include "runtime/link_colour.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct ColourCase {
    const char16_t* text;
    std::optional<LinkColour> expected;
};

TEST(LinkColour, ReadsRedGreenBlueOrNothing) {
    const ColourCase cases[] = {
        {u"255,0,0", LinkColour{255, 0, 0}},
        {u"0, 128 ,255", LinkColour{0, 128, 255}},
        {u" 0, 128 , 9", LinkColour{0, 128, 9}},
        {u" 0, 128 ,255", std::nullopt}, // 12 characters
        {u"0,0", std::nullopt},
        {u"0;0;255", std::nullopt},
        {u"0,0,", std::nullopt},
        {u"300,0,0", LinkColour{44, 0, 0}},
        {u"-1,0,0", std::nullopt},
        {u"0,-1,0", std::nullopt},
        {u"0,0,-1", LinkColour{0, 0, 255}},          // only red and green are checked for -1
        {u"-2,0,0", LinkColour{254, 0, 0}},          // the low 8 bits of -2
        {u"+7,x,1a", LinkColour{7, 0, 1}},           // no digits reads as 0; digits end at the first other character
        {u"255,255,255", LinkColour{255, 255, 255}}, // 11 characters: the longest accepted
        {u" 255,255,255", std::nullopt},             // 12
        {u",,0", LinkColour{0, 0, 0}},
        {u"1,2,3,4", LinkColour{1, 2, 3}}, // the blue part is read up to its first non-digit
        {u"", std::nullopt},
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(parseLinkColour(c.text), c.expected)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

} // namespace
} // namespace vesk
