// The browser's link colours as the registry holds them: "red,green,blue" in decimal.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <optional>

namespace vesk {

struct LinkColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const LinkColour&, const LinkColour&) = default;
};

inline constexpr LinkColour defaultLinkColour{0, 0, 255};
inline constexpr LinkColour defaultVisitedLinkColour{128, 0, 128};

// The longest value text that is read (the registry value holds at most 12 characters with its
// terminator).
inline constexpr std::size_t maxLinkColourLength = 11;

// The colour the text names; none when it is too long or malformed (a missing comma, an empty
// blue part, a red or green part that reads as -1). Each part reads like a C integer (blanks, a
// sign, digits up to the first other character, no digits being 0) and keeps its low 8 bits.
std::optional<LinkColour> parseLinkColour(WideView text);

} // namespace vesk
