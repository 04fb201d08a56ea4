/*
 * Checks that BuiltInSettings turns INI-style text into a table of sections and keys and answers
 * lookups from it. Each test feeds raw text through expectLookups, which parses the text once and
 * compares every listed section/key pair against the expected value. An expected nullopt means the
 * pair must be absent. The cases pin down trimming, line endings, duplicates, case sensitivity and
 * re-parsing.
 */
#include "config/built_in_settings.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

struct LookupCase {
    const char16_t* section;
    const char16_t* key;
    std::optional<WideString> expected;
};

// Parses once and checks every case against the same object. The failure message carries the whole
// source text with the section and key, so a failing row can be told apart from the others.
void expectLookups(const WideString& text, std::initializer_list<LookupCase> cases) {
    const BuiltInSettings settings(text);
    for (const LookupCase& c : cases)
        EXPECT_EQ(settings.lookup(c.section, c.key), c.expected)
            << toUtf8(text) << " [" << toUtf8(c.section) << "] " << toUtf8(c.key);
}

TEST(BuiltInSettingsTest, ParsesSectionsAndTrimmedPairs) {
    // A leading byte-order mark is skipped, and keys and values lose surrounding spaces, tabs and
    // U+3000. A pair splits at its first "=", so "Empty=a=b" gives "a=b". A line with no "=" is
    // dropped, and ";" does not start a comment. Text inside brackets is kept untrimmed, so only "
    // Spaced " finds k. Lookups are case-sensitive.
    expectLookups(u"\uFEFF[Java Runtime Environment]\r\n"
                  u"Main Class = a.B \r\n"
                  u"\tVirtual Machine Parameters=\t-Xmx256m -Dx=\"1\"\u3000\r\n"
                  u"\r\n"
                  u"  [Application]  \r\n"
                  u"Cmd=\r\n"
                  u"Empty=a=b\r\n"
                  u"no pair here\r\n"
                  u"; Comment = kept\r\n"
                  u"[ Spaced ]\r\n"
                  u"k=v",
                  {
                      {u"Java Runtime Environment", u"Main Class", u"a.B"},
                      {u"Java Runtime Environment", u"Virtual Machine Parameters", u"-Xmx256m -Dx=\"1\""},
                      {u"Application", u"Cmd", u""},
                      {u"Application", u"Empty", u"a=b"},
                      {u"Application", u"; Comment", u"kept"},
                      {u" Spaced ", u"k", u"v"},
                      {u"Spaced", u"k", std::nullopt},
                      {u"Java Runtime Environment", u"main class", std::nullopt},
                      {u"java runtime environment", u"Main Class", std::nullopt},
                      {u"Application", u"no pair here", std::nullopt},
                  });
}

TEST(BuiltInSettingsTest, OnlyTheFirstSectionOfANameAndTheFirstPairOfAKeyCount) {
    // The second [A] block is ignored as a whole, so m=5 is never stored, and the repeated k keeps
    // 1.
    expectLookups(u"[A]\r\nk=1\r\nk=2\r\n[B]\r\nx=3\r\n[A]\r\nk=4\r\nm=5\r\n", {
                                                                                   {u"A", u"k", u"1"},
                                                                                   {u"B", u"x", u"3"},
                                                                                   {u"A", u"m", std::nullopt},
                                                                               });
}

TEST(BuiltInSettingsTest, OnlyCrLfEndsALine) {
    // With only "\n" as a break, the whole text is one line. "[A]\nk=1]" begins with "[" and ends
    // with "]", so it becomes a section name containing the newline even though it also holds an
    // "=".
    expectLookups(u"[A]\nk=1\n", {{u"A", u"k", std::nullopt}});
    expectLookups(u"[A]\nk=1]", {{u"A]\nk=1", u"k", std::nullopt}});
    expectLookups(u"[A]\rk=1\r\nm=2", {{u"A", u"m", std::nullopt}, {u"A]\rk=1", u"m", std::nullopt}});
    // A pair before the first header is not found under the empty section name.
    expectLookups(u"k=0\r\n[A]\r\nm=2", {{u"A", u"m", u"2"}, {u"", u"k", std::nullopt}});
}

TEST(BuiltInSettingsTest, ParseReplacesTheWholeTable) {
    BuiltInSettings settings(u"[A]\r\nk=1");
    settings.parse(u"[B]\r\nk=2");
    EXPECT_EQ(settings.lookup(u"A", u"k"), std::nullopt);
    // getValue gives an empty string where lookup gives nullopt.
    EXPECT_EQ(settings.getValue(u"B", u"k"), u"2");
    EXPECT_EQ(settings.getValue(u"A", u"k"), u"");
}

} // namespace
} // namespace vesk
