// The names an INI file holds, line by line, for checking them: which sections and keys are there
// and where. Values are not read here: the checks read them through the launcher's own reader.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <vector>

namespace vesk::pack {

struct IniKeyLine {
    WideString name;
    std::size_t line;
    bool hasEquals;
};

struct IniSectionLines {
    WideString name; // trimmed; empty for the lines before the first header
    std::size_t line;
    std::vector<IniKeyLine> keys;
};

// The sections in file order, the lines before the first header as a section without a name
// (present only when it holds keys). As the profile reader sees the file: UTF-16 or UTF-8 after
// their byte order marks, else the ANSI code page; lines end at CR LF, LF or CR; blanks around
// names do not count; lines that begin with ";" are comments.
std::vector<IniSectionLines> listIniText(const std::string& bytes);

} // namespace vesk::pack
