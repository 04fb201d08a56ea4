// The one parser of the built-in block: the launcher's lookups and vesk-pack's warnings come from
// its result, so a line draws a warning exactly when the launcher ignores it or never reaches it.
#include "config/block_text.h"
#include "config/built_in_settings.h"
#include "pack/settings_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vesk {
namespace {

TEST(BlockText, WarnsExactlyAboutTheLinesTheLauncherIgnoresOrNeverReaches) {
    // Each row is one line of a block; what follows tells whether the launcher read it: a header
    // line is followed by "Cmd=-x", a pair line sits under "[Application]" and sets "Cmd".
    const struct {
        const char16_t* line;
        bool isHeader;
        bool launcherReads;
    } cases[] = {
        {u"[Application]", true, true},
        {u" \t[Application]\t ", true, true},
        {u"\u0001[Application]", true, true}, // control characters frame a header
        {u"[Application]\u001f", true, true},
        {u"\u00a0[Application]", true, false}, // a no-break space is no frame: the line is ignored
        {u"[Application]\u00a0", true, false},
        {u"\u3000[Application]", true, false},
        {u"[ Application ]", true, false}, // the name keeps its blanks
        {u"[application]", true, false},   // names are case-sensitive
        {u"Cmd=-x", false, true},
        {u"\u00a0Cmd\u00a0=\u00a0-x", false, true}, // keys and values are trimmed of space
        {u"\u3000Cmd=-x", false, true},
        {u" \tCmd = -x", false, true},
        {u"\u0001Cmd=-x", false, false}, // a control character is part of the key
        {u"Cmd\u0001=-x", false, false},
        {u"\ufeffCmd=-x", false, false}, // a byte order mark only counts at the very start
        {u"cmd=-x", false, false},
    };
    for (const auto& c : cases) {
        const WideString text =
            c.isHeader ? u"[Java Runtime Environment]\r\nMain Class=a.B\r\n" + WideString(c.line) + u"\r\nCmd=-x\r\n"
                       : u"[Application]\r\n" + WideString(c.line) + u"\r\n";
        const BuiltInSettings launcher(text);
        EXPECT_EQ(launcher.lookup(u"Application", u"Cmd").has_value(), c.launcherReads) << toUtf8(c.line);
        EXPECT_EQ(launcher.getValue(u"Java Runtime Environment", u"Main Class"), c.isHeader ? u"a.B" : u"");
        const pack::Findings warnings = pack::settingsWarnings(text, "block.ini");
        EXPECT_EQ(warnings.empty(), c.launcherReads) << toUtf8(c.line) << ": " << warnings.size() << " warning(s)";
    }
}

TEST(BlockText, KeepsLineNumbersRepeatsAndIgnoredLines) {
    const BlockText block = parseBlockText(u"\ufeffstray\r\n[A]\r\nk=1\r\n\r\nk=2\r\nno pair\r\n \t\r\n[A]\r\nk=3");
    ASSERT_EQ(block.sections.size(), 2u);
    EXPECT_EQ(block.sections[0].line, 2u);
    EXPECT_FALSE(block.sections[0].repeated);
    EXPECT_TRUE(block.sections[1].repeated);
    ASSERT_EQ(block.sections[0].pairs.size(), 2u);
    EXPECT_EQ(block.sections[0].pairs[1].line, 5u);
    EXPECT_FALSE(block.sections[0].pairs[0].repeated);
    EXPECT_TRUE(block.sections[0].pairs[1].repeated);
    ASSERT_EQ(block.ignored.size(), 2u); // the blank line carries nothing and is not listed
    EXPECT_EQ(block.ignored[0].text, u"stray");
    EXPECT_EQ(block.ignored[0].reason, IgnoredLineReason::beforeFirstSection);
    EXPECT_EQ(block.ignored[1].line, 6u);
    EXPECT_EQ(block.ignored[1].reason, IgnoredLineReason::noEquals);
    EXPECT_EQ(findBlockPair(block, u"A", u"k")->value, u"1");
}

// A block of many sections, or of a section with as many keys, each named once and the first
// once more, is read in one pass. Comparing each name with all before it (the names share a long
// beginning, as generated ones do) took minutes at this size; one pass takes a fraction of a
// second, so the bound leaves room for sanitized builds on a shared machine and still fails the
// quadratic cost.
TEST(BlockText, MarksRepeatsAmongManyNamesInOnePass) {
    constexpr std::size_t count = 150000;
    const auto name = [](std::size_t i) {
        char text[64];
        std::snprintf(text, sizeof text, "GeneratedNameOfTheApplicationNumber%06zu", i);
        return fromUtf8(text);
    };
    WideString sections, keys = u"[Application]\r\n";
    for (std::size_t i = 0; i <= count; ++i) {
        const WideString once = name(i == count ? 0 : i); // the last one repeats the first
        sections += u"[" + once + u"]\r\n";
        keys += once + u"=1\r\n";
    }
    const auto start = std::chrono::steady_clock::now();
    const BlockText manySections = parseBlockText(sections);
    const BlockText manyKeys = parseBlockText(keys);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    ASSERT_EQ(manySections.sections.size(), count + 1);
    EXPECT_EQ(std::count_if(manySections.sections.begin(), manySections.sections.end(),
                            [](const BlockSection& section) { return section.repeated; }),
              1);
    EXPECT_TRUE(manySections.sections.back().repeated);
    ASSERT_EQ(manyKeys.sections.size(), 1u);
    const std::vector<BlockPair>& pairs = manyKeys.sections[0].pairs;
    ASSERT_EQ(pairs.size(), count + 1);
    EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(), [](const BlockPair& pair) { return pair.repeated; }), 1);
    EXPECT_TRUE(pairs.back().repeated);
}

} // namespace
} // namespace vesk
