/*
 * Cuts text at each separator by searching again from just past the last match.
 */
#include "config/split_text.h"

namespace vesk {

StringList splitText(const WideString& text, const WideString& separator) {
    StringList pieces;
    if (text.empty())
        return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t position = 0;
    for (;;) {
        const std::size_t found = text.find(separator, position);
        if (found == WideString::npos) {
            pieces.push_back(text.substr(position));
            return pieces;
        }
        pieces.push_back(text.substr(position, found - position));
        position = found + separator.size();
        // A separator at the very end stops here: "a;b;" gives a and b with no empty third piece,
        // and ";" alone gives one empty piece.
        if (position >= text.size())
            return pieces;
    }
}

} // namespace vesk
