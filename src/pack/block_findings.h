// What the launcher would never read from a built-in block's text, from the one block parser and
// the settings table: lines it ignores, sections and keys it does not know or reads from the INI
// file only, and repeats a lookup never reaches.
#pragma once

#include "config/block_text.h"
#include "pack/check_finding.h"

namespace vesk::pack {

// `file` names the text in each finding.
Findings blockFindings(const BlockText& block, const std::string& file);

} // namespace vesk::pack
