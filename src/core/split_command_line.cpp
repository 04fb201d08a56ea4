/*
 * Splits a command line in one left-to-right scan: each argument is either the text between a
 * leading quote and the next quote, with no escapes, or the run up to the next space.
 */
#include "core/split_command_line.h"

namespace vesk {

StringList splitCommandLine(const WideString& text) {
    StringList result;
    const std::size_t end = text.size();
    std::size_t position = 0;
    auto skipSpaces = [&](std::size_t from) {
        while (from < end && text[from] == u' ')
            ++from;
        return from;
    };
    while (position < end) {
        if (text[position] == u'"') {
            const std::size_t start = position + 1;
            const std::size_t close = text.find(u'"', start);
            // An unclosed quote takes the rest of the line as its argument.
            if (close == WideString::npos) {
                result.push_back(text.substr(start));
                break;
            }
            result.push_back(text.substr(start, close - start));
            position = skipSpaces(close + 1);
        } else {
            // Text starting with a space gives an empty first argument; trailing spaces add none,
            // because skipSpaces then reaches the end.
            const std::size_t space = text.find(u' ', position);
            if (space == WideString::npos) {
                result.push_back(text.substr(position));
                break;
            }
            result.push_back(text.substr(position, space - position));
            position = skipSpaces(space);
        }
    }
    return result;
}

} // namespace vesk
