// Text for a terminal, from files and settings the tool did not write: nothing in it may act on
// the terminal (escape sequences, a carriage return over a line) or hide what it is (bidirectional
// overrides, invisible line separators).
#pragma once

#include <string>
#include <string_view>

namespace vesk {

// `utf8` with every control and invisible formatting character written as an escape: "\xHH" for
// the C0 controls and DEL and for bytes that are not UTF-8, "\uHHHH" for the C1 controls, the
// bidirectional marks, overrides and isolates, and the line and paragraph separators. Everything
// else is kept, backslashes too (Windows paths read as they are), except one that would read as
// the start of such an escape: that one becomes "\x5c". So each escape means one thing.
std::string visibleText(std::string_view utf8);

} // namespace vesk
