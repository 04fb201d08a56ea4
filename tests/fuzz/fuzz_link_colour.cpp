#include "runtime/link_colour.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const WideString text = fuzzing::wideText(data, size);
    const auto colour = parseLinkColour(text);
    if (!colour)
        return 0;
    // A colour comes only from a short text with two commas and something after the second.
    const std::size_t first = text.find(u',');
    const std::size_t second = first == WideString::npos ? first : text.find(u',', first + 1);
    if (text.size() > maxLinkColourLength || second == WideString::npos || second + 1 == text.size())
        std::abort();
    // Its own decimal form reads back as the same colour.
    const WideString again =
        decimalText(colour->red) + u"," + decimalText(colour->green) + u"," + decimalText(colour->blue);
    if (parseLinkColour(again) != colour)
        std::abort();
    return 0;
}
