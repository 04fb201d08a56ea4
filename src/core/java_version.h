// Java version numbers: registry subkey names, configured bounds and preferred-version patterns.
#pragma once

#include "core/text.h"

#include <array>
#include <cstdint>

namespace vesk {

// What every number an upper bound leaves out stands for, and all four of an upper bound of "any".
inline constexpr std::int32_t noUpperBound = 65535;

struct JavaVersion {
    // Index 0 is the major number: 1.6.0_22 holds 1, 6, 0, 22.
    std::array<std::int32_t, 4> numbers{};
    // Numeric groups the text held: 0 (none or failed), 1 to 4, or 5 for more than four.
    std::int32_t count = 0;

    JavaVersion() = default;
    // Reads the text with fill value 0; the parse result is not reported.
    explicit JavaVersion(const WideString& text) { parse(text, 0); }

    // Replaces the record with the numbers read from the text; missing numbers take `fill`.
    // True when at least one number was read and none overflowed.
    bool parse(const WideString& text, std::int32_t fill);

    static int compare(const JavaVersion& a, const JavaVersion& b);
    static bool sameNumbers(const JavaVersion& a, const JavaVersion& b);
    // All four numbers 0 (no lower bound) or all 65535 (no upper bound).
    static bool isAny(const JavaVersion& version);
    // Trailing zeros of the pattern are wildcards.
    static bool matches(const JavaVersion& pattern, const JavaVersion& version);
    static WideString toText(const JavaVersion& version);
};

} // namespace vesk
