// One problem that vesk-pack finds in a configuration: where it lies, what is wrong, how to fix it.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk::pack {

// An error makes the launch fail or do other than the vendor wrote; a warning may be meant.
enum class Severity { error, warning };

struct Finding {
    Severity severity = Severity::error;
    std::string file;     // the INI file, the settings text or the executable, as named to the tool
    std::size_t line = 0; // 0 when the finding is not about one line
    WideString section;   // empty when the finding is not about one section
    WideString key;       // empty when the finding is not about one key
    std::string problem;
    std::string fix; // one line
};

using Findings = std::vector<Finding>;

// "file:line: error: [Section] Key: problem; fix: ..." (UTF-8, unescaped).
std::string findingText(const Finding& finding);

bool hasErrors(const Findings& findings);

} // namespace vesk::pack
