// What the VM would refuse among the "Virtual Machine Parameters", read as the launcher splits
// them: pieces that are no options (not beginning with "-"), heap and stack sizes HotSpot cannot
// read, and sizes a 32-bit VM cannot have.
#pragma once

#include "core/text.h"
#include "pack/check_finding.h"

#include <optional>
#include <vector>

namespace vesk::pack {

struct OptionProblem {
    Severity severity;
    WideString option;
    std::string problem;
    std::string fix;
};

// HotSpot's memory size: decimal digits (or "0x" and hex digits), then at most one of k, m, g, t
// in either case; none when it reads no size.
std::optional<std::uint64_t> hotSpotSize(WideView text);

// `for32Bit`: the options may reach a 32-bit VM (the i686 launcher); `only32Bit`: they reach no
// other (no "Pair Product" to hand a 64-bit runtime to), which makes its limits errors.
std::vector<OptionProblem> vmOptionProblems(const WideString& text, bool for32Bit, bool only32Bit);

} // namespace vesk::pack
