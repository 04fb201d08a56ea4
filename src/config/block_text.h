// The built-in block's text parsed once, with everything a lookup would never reach kept beside
// what it reads: the launcher's lookups and vesk-pack's warnings come from the same result.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <vector>

namespace vesk {

struct BlockPair {
    WideString key;   // trimmed of space
    WideString value; // trimmed of space
    std::size_t line; // 1-based, counted in CR LF lines
    bool repeated;    // an earlier pair of its section has the same key: a lookup never reaches it
};

struct BlockSection {
    WideString name; // between the first "[" and the last "]", untrimmed
    std::size_t line;
    bool repeated; // an earlier section has the same name: a lookup never reaches its pairs
    std::vector<BlockPair> pairs;
};

enum class IgnoredLineReason {
    beforeFirstSection, // no section header came before it
    noEquals,           // inside a section, neither a header nor a pair
};

struct IgnoredLine {
    WideString text;
    std::size_t line;
    IgnoredLineReason reason;
};

struct BlockText {
    std::vector<BlockSection> sections;
    // Lines the parser read nothing from, except empty lines and lines of nothing but blanks.
    std::vector<IgnoredLine> ignored;
};

// Lines end at CR LF only; a U+FEFF that begins the text is dropped; empty lines are skipped. A
// header is a line that, without the code units of 0x20 and below at either end, begins with
// "[" and ends with "]". Any other line in a section with "=" is a pair, the key before the
// first "=", both trimmed of what the system classifies as space.
BlockText parseBlockText(const WideString& text);

// The first pair of that key (case-sensitive) in the first section of that name; null when
// there is none.
const BlockPair* findBlockPair(const BlockText& block, WideView section, WideView key);

} // namespace vesk
