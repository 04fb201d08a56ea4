// The printf formats another library hands over, in the dialect of the formatter at hand.
#pragma once

#include <string>

namespace vesk {

// The format with C99's length modifiers written as the Microsoft runtimes' of the same width
// ("z" and "t" as "I", "j" and "ll" as "I64", "hh" as "h"), so that a formatter that knows only
// those takes for each conversion the argument the caller passed. Everything else is kept.
std::string withMicrosoftLengthModifiers(const char* format);

} // namespace vesk
