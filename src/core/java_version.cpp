/*
 * Parses, compares and prints four-number Java versions. parse takes every run of ASCII digits as
 * one number, so any non-digit text separates groups: "1.6.0_22" gives 1, 6, 0, 22. compare orders
 * by the four numbers alone and ignores count. matches treats a pattern's trailing zeros as
 * absent, and toText does the same for trailing zeros and trailing 65535s.
 */
#include "core/java_version.h"

#include <limits>

namespace vesk {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::size_t findDigit(const WideString& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (isDigit(text[i]))
            return i;
    return WideString::npos;
}

} // namespace

bool JavaVersion::parse(const WideString& text, std::int32_t fill) {
    numbers = {};
    count = 0;
    if (text.empty())
        return false;
    // Leading non-digits are skipped, so "jdk17" reads as 17.
    std::size_t position = findDigit(text, 0);
    if (position == WideString::npos)
        return false;

    std::size_t group = 0;
    for (;;) {
        std::int64_t value = 0;
        while (position < text.size() && isDigit(text[position])) {
            value = value * 10 + (text[position] - u'0');
            // Stops before the 32-bit limit is passed; the record is left all zeros with count 0,
            // and false is returned.
            if (value > std::numeric_limits<std::int32_t>::max()) {
                numbers = {};
                return false;
            }
            ++position;
        }
        numbers[group] = static_cast<std::int32_t>(value);
        position = findDigit(text, position);
        if (position == WideString::npos)
            break;
        // Stops at the fifth group: group becomes 4 and count 5, and the fill loop below writes
        // nothing.
        if (++group == 4)
            break; // a fifth group exists; it is counted, not stored
    }
    count = static_cast<std::int32_t>(group + 1);
    // Numbers not read take `fill`: "17" with fill 65535 becomes 17,65535,65535,65535.
    for (std::size_t i = group + 1; i < numbers.size(); ++i)
        numbers[i] = fill;
    return true;
}

int JavaVersion::compare(const JavaVersion& a, const JavaVersion& b) {
    for (std::size_t i = 0; i < a.numbers.size(); ++i)
        if (a.numbers[i] != b.numbers[i])
            return a.numbers[i] < b.numbers[i] ? -1 : 1;
    return 0;
}

bool JavaVersion::sameNumbers(const JavaVersion& a, const JavaVersion& b) { return a.numbers == b.numbers; }

bool JavaVersion::isAny(const JavaVersion& version) {
    const auto& n = version.numbers;
    return (n[0] == 0 && n[1] == 0 && n[2] == 0 && n[3] == 0) ||
           (n[0] == noUpperBound && n[1] == noUpperBound && n[2] == noUpperBound && n[3] == noUpperBound);
}

bool JavaVersion::matches(const JavaVersion& pattern, const JavaVersion& version) {
    if (sameNumbers(pattern, version))
        return true;
    std::size_t significant = pattern.numbers.size();
    while (significant > 0 && pattern.numbers[significant - 1] == 0)
        --significant;
    for (std::size_t i = 0; i < significant; ++i)
        if (pattern.numbers[i] != version.numbers[i])
            return false;
    return true;
}

WideString JavaVersion::toText(const JavaVersion& version) {
    // One past the last number that is neither 0 nor the filler; at least two numbers are written.
    std::size_t end = version.numbers.size();
    while (end > 0 && (version.numbers[end - 1] == 0 || version.numbers[end - 1] == noUpperBound))
        --end;
    if (end == 0)
        return u"0.0.0.0";
    if (end == 1)
        end = 2;
    WideString text;
    for (std::size_t i = 0; i < end; ++i) {
        if (i > 0)
            text += u'.';
        text += decimalText(version.numbers[i]);
    }
    return text;
}

} // namespace vesk
