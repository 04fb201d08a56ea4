/*
 * Pins down JavaVersion: parsing free text into up to four numbers, ordering, pattern matching,
 * the open bounds, and writing back to text. Parsing takes each run of digits as one number and
 * skips everything else. It fills positions no group reached with a caller-given value. On failure
 * it leaves all numbers and the count at zero.
 */
#include "core/java_version.h"

#include <gtest/gtest.h>

#include <array>

namespace vesk {
namespace {

using Numbers = std::array<std::int32_t, 4>;

// Sets only the numbers, so the tests using it show what depends on the numbers alone.
JavaVersion version(Numbers numbers) {
    JavaVersion v;
    v.numbers = numbers;
    return v;
}

// `fill` goes to positions no digit group reached; `count` is how many groups were seen, and is 5
// both for five groups, as with "-b04", and for six.
struct ParseCase {
    const char16_t* text;
    std::int32_t fill;
    bool ok;
    Numbers numbers;
    std::int32_t count;
};

TEST(JavaVersionTest, ParsesGroupsSeparatedByAnyNonDigits) {
    const ParseCase cases[] = {
        {u"1.6.0_22", 0, true, {1, 6, 0, 22}, 4},
        {u"1.6.0_22-b04", 0, true, {1, 6, 0, 22}, 5},
        {u"1.6", 65535, true, {1, 6, 65535, 65535}, 2},
        {u"1.6", 0, true, {1, 6, 0, 0}, 2},
        {u"1..6", 0, true, {1, 6, 0, 0}, 2},
        {u"  1 . 6  ", 0, true, {1, 6, 0, 0}, 2},
        {u"jre1.6", 0, true, {1, 6, 0, 0}, 2},
        {u"17", 65535, true, {17, 65535, 65535, 65535}, 1},
        {u"2147483647", 0, true, {2147483647, 0, 0, 0}, 1},
        {u"2147483648", 0, false, {0, 0, 0, 0}, 0},
        {u"1.99999999999", 7, false, {0, 0, 0, 0}, 0},
        {u"", 65535, false, {0, 0, 0, 0}, 0},
        {u"abc", 65535, false, {0, 0, 0, 0}, 0},
        {u"1.2.3.4.5.6", 0, true, {1, 2, 3, 4}, 5},
    };
    for (const ParseCase& c : cases) {
        // Numbers and count start at 9 so the failing cases prove that parse resets them to zero.
        JavaVersion v;
        v.numbers = {9, 9, 9, 9};
        v.count = 9;
        // 2147483647 still fits a signed 32-bit number, but 2147483648 fails the whole parse, as
        // does a later group that overflows.
        EXPECT_EQ(v.parse(c.text, c.fill), c.ok) << toUtf8(c.text);
        EXPECT_EQ(v.numbers, c.numbers) << toUtf8(c.text);
        EXPECT_EQ(v.count, c.count) << toUtf8(c.text);
    }
}

// Comparison is signed and position by position, and it ignores count: -1 sorts below 0, and a
// 65535 filler beats 22.
TEST(JavaVersionTest, ComparesNumbersOnlyAndNumerically) {
    struct Case {
        Numbers a, b;
        int expected;
    };
    const Case cases[] = {
        {{1, 6, 0, 22}, {1, 6, 0, 3}, 1},  {{1, 5, 0, 0}, {1, 5, 0, 0}, 0},          {{1, 5, 0, 0}, {1, 6, 0, 0}, -1},
        {{-1, 0, 0, 0}, {0, 0, 0, 0}, -1}, {{1, 6, 65535, 65535}, {1, 6, 0, 22}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JavaVersion::compare(version(c.a), version(c.b)), c.expected);
        // Swapping the operands must negate the result.
        EXPECT_EQ(JavaVersion::compare(version(c.b), version(c.a)), -c.expected);
    }
    JavaVersion counted = version({1, 5, 0, 0});
    counted.count = 4;
    EXPECT_EQ(JavaVersion::compare(counted, version({1, 5, 0, 0})), 0);
    EXPECT_TRUE(JavaVersion::sameNumbers(counted, version({1, 5, 0, 0})));
    EXPECT_FALSE(JavaVersion::sameNumbers(counted, version({1, 5, 0, 1})));
}

TEST(JavaVersionTest, TrailingZerosOfAPatternAreWildcards) {
    struct Case {
        Numbers pattern, version;
        bool expected;
    };
    const Case cases[] = {
        {{1, 6, 0, 0}, {1, 6, 0, 22}, true},   {{1, 6, 0, 0}, {1, 7, 0, 1}, false}, {{1, 0, 0, 0}, {1, 6, 0, 22}, true},
        {{1, 6, 0, 22}, {1, 6, 0, 21}, false}, {{0, 0, 0, 0}, {9, 8, 7, 6}, true},  {{1, 0, 0, 5}, {1, 0, 0, 5}, true},
        {{1, 0, 0, 5}, {1, 6, 0, 5}, false},   {{2, 0, 0, 0}, {1, 6, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JavaVersion::matches(version(c.pattern), version(c.version)), c.expected);
}

// Only all zeros or all 65535 count as an open bound; one differing number breaks it.
TEST(JavaVersionTest, RecognisesTheOpenBounds) {
    EXPECT_TRUE(JavaVersion::isAny(version({0, 0, 0, 0})));
    EXPECT_TRUE(JavaVersion::isAny(version({65535, 65535, 65535, 65535})));
    EXPECT_FALSE(JavaVersion::isAny(version({0, 0, 0, 1})));
    EXPECT_FALSE(JavaVersion::isAny(version({65535, 65535, 65535, 0})));
}

// Trailing zeros and 65535 fillers are dropped down to two numbers, while either open bound is
// written in full as 0.0.0.0.
TEST(JavaVersionTest, WritesAtLeastTwoNumbersWithoutTrailingFillers) {
    struct Case {
        Numbers numbers;
        const char16_t* text;
    };
    const Case cases[] = {
        {{1, 6, 0, 0}, u"1.6"},
        {{1, 0, 0, 0}, u"1.0"},
        {{1, 6, 65535, 65535}, u"1.6"},
        {{1, 0, 0, 5}, u"1.0.0.5"},
        {{1, 65535, 0, 0}, u"1.65535"},
        {{0, 0, 0, 0}, u"0.0.0.0"},
        {{65535, 65535, 65535, 65535}, u"0.0.0.0"},
        {{1, 6, 0, 22}, u"1.6.0.22"},
        {{-3, 0, 0, 0}, u"-3.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JavaVersion::toText(version(c.numbers)), c.text);
}

} // namespace
} // namespace vesk
