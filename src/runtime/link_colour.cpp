/*
 * Parses a colour text by splitting it at its first two commas and reading each part with
 * readInteger, then keeping the low 8 bits of each value.
 */
#include "runtime/link_colour.h"

namespace vesk {
namespace {

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Blanks, an optional sign, then decimal digits up to the first other character.
std::int32_t readInteger(WideView part) {
    std::size_t i = 0;
    while (i < part.size() && isBlank(part[i]))
        ++i;
    bool negative = false;
    // The sign is consumed even when no digits follow, so a part of "-" alone reads as 0.
    if (i < part.size() && (part[i] == u'-' || part[i] == u'+'))
        negative = part[i++] == u'-';
    // A part holds at most maxLinkColourLength digits, which an int64 holds without overflow.
    std::int64_t value = 0;
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i)
        value = value * 10 + (part[i] - u'0');
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

std::optional<LinkColour> parseLinkColour(WideView text) {
    // Checking the length first bounds the number of digits in each part, which keeps the
    // accumulation in readInteger inside int64.
    if (text.size() > maxLinkColourLength)
        return std::nullopt;
    const std::size_t firstComma = text.find(u',');
    if (firstComma == WideView::npos)
        return std::nullopt;
    const std::size_t secondComma = text.find(u',', firstComma + 1);
    // A comma as the last character would leave blue empty; an empty red or green part still gets
    // through and reads as 0.
    if (secondComma == WideView::npos || secondComma + 1 == text.size())
        return std::nullopt;
    const std::int32_t red = readInteger(text.substr(0, firstComma));
    const std::int32_t green = readInteger(text.substr(firstComma + 1, secondComma - firstComma - 1));
    const std::int32_t blue = readInteger(text.substr(secondComma + 1));
    if (red == -1 || green == -1)
        return std::nullopt;
    // For " 300,-2,7", red reads 300 and keeps 300 & 0xFF = 44, green reads -2 and keeps 254, and
    // blue keeps 7.
    return LinkColour{static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                      static_cast<std::uint8_t>(blue & 0xFF)};
}

} // namespace vesk
