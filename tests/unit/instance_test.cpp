/*
 * Checks how launch arguments are packed into and read back from the argument area of an
 * InstanceBlock, and how the instance object name, its event name and the single-instance switch
 * are derived. Every argument test first fills the whole area with a marker unit. That way an
 * assertion can tell exactly which units a write changed, and that reading stops before stale
 * data. Writing puts a zero after each text and one more after the list, and must fit in the first
 * 1040 bytes. Reading may scan further and keeps only texts whose zero it reached.
 */
#include "config/runtime_settings.h"
#include "instance/forwarded_arguments.h"
#include "instance/instance_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace vesk {
namespace {

// Size of the whole area in code units, used to check units beyond the written start.
constexpr std::size_t areaUnits = sizeof(InstanceBlock::forwardedArguments) / sizeof(char16_t);

// A block whose argument area is filled with `filler`, as one used before would be.
InstanceBlock blockFilledWith(char16_t filler) {
    InstanceBlock block{};
    // Every unit starts as the filler, so a unit the encoder leaves alone still shows it
    // afterwards.
    std::fill(std::begin(block.forwardedArguments), std::end(block.forwardedArguments), filler);
    return block;
}

// The pointer-and-count constructor copies exactly `units` units, embedded zeros included.
WideString areaPrefix(const InstanceBlock& block, std::size_t units) {
    return WideString(block.forwardedArguments, units);
}

// `written` goes in and `read` comes back; they differ where an empty text cuts the list short.
struct RoundTrip {
    const char* what;
    StringList written;
    WideString units; // the start of the area after writing
    StringList read;
};

TEST(ForwardedArgumentsTest, WritesEachTextWithItsEndAndReadsTheListBack) {
    const RoundTrip cases[] = {
        {"two arguments", {u"a", u"b c"}, WideString(u"a\0b c\0\0", 7), {u"a", u"b c"}},
        {"no arguments: one empty text", {}, WideString(u"\0\0", 2), {u""}},
        {"an empty argument ends the list", {u"x", u"", u"y"}, WideString(u"x\0\0y\0\0", 6), {u"x"}},
        {"an empty first argument stays", {u"", u"x"}, WideString(u"\0x\0\0", 4), {u"", u"x"}},
        {"one empty argument", {u""}, WideString(u"\0\0", 2), {u""}},
        {"code units pass unchanged",
         {u"\u00fc\u6f22", u"\xd83d\xde00", u"\xdc00"},
         WideString(u"\u00fc\u6f22\0\xd83d\xde00\0\xdc00\0\0", 9),
         {u"\u00fc\u6f22", u"\xd83d\xde00", u"\xdc00"}},
    };
    for (const RoundTrip& c : cases) {
        InstanceBlock block = blockFilledWith(u'z');
        ASSERT_TRUE(encodeForwardedArguments(c.written, block)) << c.what;
        EXPECT_EQ(areaPrefix(block, c.units.size()), c.units) << c.what;
        EXPECT_EQ(readForwardedArguments(block), c.read) << c.what;
    }
}

// The limit is 520 code units. One text of 518 units needs 518 + 1 terminator + 1 final zero = 520
// units, exactly 1040 bytes. One of 519 units needs 521 and is refused.
TEST(ForwardedArgumentsTest, AListFitsInTheFirst1040BytesWithItsFinalZero) {
    struct Limit {
        StringList arguments;
        bool fits;
    };
    const Limit cases[] = {
        {{WideString(518, u'x')}, true},                         // 1038 + 2 = 1040
        {{WideString(519, u'x')}, false},                        // 1040 + 2
        {{WideString(258, u'x'), WideString(258, u'y')}, true},  // 518 + 518 + 2 = 1038
        {{WideString(258, u'x'), WideString(259, u'y')}, true},  // 1040
        {{WideString(259, u'x'), WideString(259, u'y')}, false}, // 1042
        {StringList(519, WideString()), true},                   // 519 terminators and the final zero
        {StringList(520, WideString()), false},
    };
    for (const Limit& c : cases) {
        InstanceBlock block = blockFilledWith(u'z');
        EXPECT_EQ(encodeForwardedArguments(c.arguments, block), c.fits) << c.arguments.size();
        if (!c.fits) { // nothing written
            EXPECT_EQ(areaPrefix(block, areaUnits), WideString(areaUnits, u'z'));
        } else { // only the first 1040 bytes were zeroed
            EXPECT_EQ(areaPrefix(block, areaUnits).substr(520), WideString(areaUnits - 520, u'z'));
            // A list whose first text is empty reads back as one empty text, because the zero
            // right after it already ends the list; this is what the all-empty cases produce.
            EXPECT_EQ(readForwardedArguments(block), c.arguments.front().empty() ? StringList{u""} : c.arguments);
        }
    }
}

// The reader is not bound by the 1040-byte limit: a 1000-unit text is read whole. A text whose
// zero is never reached is dropped. The last two cases place the boundary: a zero at index 1038
// still ends a text, and one at index 1039 does not.
TEST(ForwardedArgumentsTest, ReadsAnywhereUpToTheEndOfTheBlockAndDropsAnUnfinishedText) {
    struct Area {
        const char* what;
        WideString units; // from the start of the area; the rest is filled with 'q'
        StringList read;
    };
    const WideString longText(1000, u'l');
    const Area cases[] = {
        {"no end at all", WideString(), {}},
        {"one text, then no end", WideString(u"a\0", 2), {u"a"}},
        {"a list longer than a writer may write", longText + WideString(u"\0\0", 2), {longText}},
        {"a zero in the last examined unit ends a text",
         WideString(1038, u'p') + WideString(u"\0", 1),
         {WideString(1038, u'p')}},
        {"the last unit is looked at only after a zero", WideString(1039, u'p') + WideString(u"\0", 1), {}},
    };
    for (const Area& c : cases) {
        InstanceBlock block = blockFilledWith(u'q');
        // Only the start is overwritten; the units after it keep the 'q' filler, which holds no
        // zero.
        std::copy(c.units.begin(), c.units.end(), block.forwardedArguments);
        EXPECT_EQ(readForwardedArguments(block), c.read) << c.what;
    }
}

// With the Windows style only backslashes become underscores and a slash stays; with the POSIX
// style only slashes do, and a backslash stays.
TEST(InstanceNamesTest, NamesComeFromTheExecutablePathWithSeparatorsMadeUnderscores) {
    struct Case {
        const char16_t* path;
        PathStyle style;
        const char16_t* name;
    };
    const Case cases[] = {
        {u"D:\\x\\y.exe", PathStyle::windows, u"D:_x_y.exe"},
        {u"C:\\Program Files\\\u00c4 b\\App.EXE", PathStyle::windows, u"C:_Program Files_\u00c4 b_App.EXE"},
        {u"\\\\server\\share\\a/b.exe", PathStyle::windows, u"__server_share_a/b.exe"},
        {u"/opt/app/run", PathStyle::posix, u"_opt_app_run"},
        {u"/opt/a\\b", PathStyle::posix, u"_opt_a\\b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instanceObjectName(c.path, c.style), c.name) << toUtf8(c.path);
    EXPECT_EQ(instanceEventName(u"D:_x_y.exe"), u"D:_x_y.exe_upr_evt");
}

// A 303-unit path yields "C:_" plus 256 units, 259 in all: the path is cut to 259 units, which a
// 260-unit buffer holds with its terminating zero.
TEST(InstanceNamesTest, APathIsTakenAsA260UnitBufferHoldsIt) {
    const WideString path = u"C:\\" + WideString(300, u'a');
    const WideString name = instanceObjectName(path, PathStyle::windows);
    EXPECT_EQ(name, u"C:_" + WideString(256, u'a'));
}

// The switch compares case-sensitively against "yes", and only an exact lowercase "service"
// application type turns it off; "Service" and "services" do not.
TEST(InstanceNamesTest, OnlyAnExactYesAsksForASingleInstanceAndAServiceNever) {
    struct Case {
        const char16_t* applicationType;
        const char16_t* singleInstance;
        bool requested;
    };
    const Case cases[] = {
        {u"", u"yes", true},        {u"", u"Yes", false},        {u"", u"YES", false},
        {u"", u"", false},          {u"", u"true", false},       {u"service", u"yes", false},
        {u"Service", u"yes", true}, {u"services", u"yes", true}, {u"service", u"no", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(singleInstanceRequested(c.applicationType, c.singleInstance), c.requested)
            << toUtf8(c.applicationType) << " / " << toUtf8(c.singleInstance);
}

} // namespace
} // namespace vesk
