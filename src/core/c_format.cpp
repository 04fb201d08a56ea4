/*
 * Rewrites a printf format in one pass: each character is copied, and after a "%" and its flags,
 * width and precision, a C99 length modifier is swapped for its Microsoft spelling.
 */
#include "core/c_format.h"

#include <cstring>

namespace vesk {

namespace {

bool isFlag(char c) { return c != '\0' && std::strchr("-+ #0", c) != nullptr; }

bool isWidthOrPrecision(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '.'; }

} // namespace

std::string withMicrosoftLengthModifiers(const char* format) {
    std::string rewritten;
    const char* c = format;
    while (*c) {
        rewritten += *c;
        if (*c++ != '%')
            continue;
        if (*c == '%') {
            rewritten += *c++;
            continue;
        }
        while (isFlag(*c) || isWidthOrPrecision(*c))
            rewritten += *c++;
        // "%lld" becomes "%I64d" and "%zu" becomes "%Iu"; a lone "l" or "h" is copied as it stands
        // on the next loop turn.
        if (c[0] == 'h' && c[1] == 'h') {
            rewritten += 'h';
            c += 2;
        } else if (c[0] == 'l' && c[1] == 'l') {
            rewritten += "I64";
            c += 2;
        } else if (*c == 'z' || *c == 't') {
            rewritten += 'I';
            ++c;
        } else if (*c == 'j') {
            rewritten += "I64";
            ++c;
        }
    }
    return rewritten;
}

} // namespace vesk
