/*
 * Exercises how VM parameter text becomes JVM options. appendVmParameters splits the text at
 * blanks outside quoted parts and removes the quotes. It also records each -Xss size in the launch
 * context, so the last one stands. applyMemoryShare turns -Xmx, -Xms or -Xss tokens ending in P or
 * T into kilobyte sizes drawn from a memory status, and parseStackSize reads a size with an
 * optional unit letter.
 */
#include "jvm/vm_parameters.h"
#include "shared/launch_context.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(VmParametersTest, TokensEndAtBlanksOutsideQuotedParts) {
    struct Case {
        const char16_t* text;
        StringList tokens;
    };
    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"  -Xmx256m   -Dx=1  ", {u"-Xmx256m", u"-Dx=1"}},
        {u"-Ddir=\"C:\\Program Files\\App\" -Xmx256m", {u"-Ddir=C:\\Program Files\\App", u"-Xmx256m"}},
        {u"\"-Da=b c\"", {u"-Da=b c"}},
        // A doubled closing quote keeps one quote and ends the quoted part.
        {u"-Da=\"x\"\"y z\" -Db", {u"-Da=x\"y", u"z\"", u"-Db"}},
        {u"-Da=\"unclosed b", {u"-Da=\"unclosed", u"b"}},
        {u"-Da=\"\" -Db=\"1\"\"2\"", {u"-Da=", u"-Db=1\"2\""}},
        {u"-Dt=a\tb", {u"-Dt=a\tb"}},
    };
    for (const Case& c : cases) {
        LaunchContext context;
        StringList options;
        appendVmParameters(context, c.text, options);
        EXPECT_EQ(options, c.tokens) << toUtf8(c.text);
    }
}

TEST(VmParametersTest, MemorySharesBecomeSizesInKilobytes) {
    // The 2 GiB figure feeds P shares and the 100 KB one T shares: -Xmx50P is half of 2048 MB,
    // 1048576 K, and -Xms10:128P gives 204.8 MB, truncated to 209715 K.
    const platform::MemoryStatus twoGigabytes{2147483648ull, 102400};
    struct Case {
        const char16_t* token;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"-Xmx50P", u"-Xmx1048576K"},
        {u"-Xmx50:256:768P", u"-Xmx786432K"},
        {u"-Xms10:128P", u"-Xms209715K"},
        {u"-Xmx29T", u"-Xmx28K"}, // 100 KB x 0.29 is 28.999...: truncated
        {u"-Xmx50p", u"-Xmx1048576K"},
        {u"-Xmx100t", u"-Xmx100K"},
        {u"-Xmx75:2048:1024P", u"-Xmx2097152K"}, // capped to 1024 MB, then raised to the lower bound
        {u"-XmxP", u"-XmxP0K"},
        {u"-Xmx:P", u"-Xmx0K"},
        {u"-Xss10T", u"-Xss10K"},
        {u"-Xmx5x0P", u"-Xmx1048576K"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(isMemoryShare(c.token)) << toUtf8(c.token);
        EXPECT_EQ(applyMemoryShare(c.token, twoGigabytes), c.expected) << toUtf8(c.token);
    }
    // Of these, only the bare -XmxP is a share: lower-case -xmx, a percent sign, an m unit and
    // -Xmn are not.
    for (const char16_t* other : {u"-xmx50P", u"-Xmx50%", u"-Xmx512m", u"-Xmn50P", u"-XmxP"})
        EXPECT_EQ(isMemoryShare(other), WideView(other) == u"-XmxP") << toUtf8(other);
}

TEST(VmParametersTest, StackSizesTakeTheirUnitFromTheLastCharacter) {
    struct Case {
        const char16_t* value;
        std::uint32_t bytes;
    };
    const Case cases[] = {
        {u"512k", 524288},
        {u"1m", 1048576},
        {u"1M", 1048576},
        {u"65536", 65536},
        {u"1g", 1073741824},
        {u"2x", 2},
        {u"", 0},
        {u"k", 0},
        {u"1:2m", 0},
        {u"m512", 0},
        {u"5G", 1073741824u * 5u},
        {u"1k2", 12},
        {u"4294967297", 1},
    };
    // k, m and g in either case multiply by powers of 1024, and results are 32-bit: 4294967297
    // wraps to 1, and 5G is expected as five gibibytes computed in 32 bits as well.
    for (const Case& c : cases)
        EXPECT_EQ(parseStackSize(c.value), c.bytes) << toUtf8(c.value);
}

TEST(VmParametersTest, EveryXssSetsTheJavaThreadStackAndIsPassedOn) {
    LaunchContext context;
    StringList options;
    appendVmParameters(context, u"-Xss512k -Dx -Xss2m", options);
    EXPECT_EQ(context.vm.javaThreadStackSize, 2097152u);
    EXPECT_EQ(options, (StringList{u"-Xss512k", u"-Dx", u"-Xss2m"}));
    // An -Xss that does not parse still sets the size, to 0.
    appendVmParameters(context, u"-Xssbad", options);
    EXPECT_EQ(context.vm.javaThreadStackSize, 0u);
}

} // namespace
} // namespace vesk
