/*
 * Tests the two command-line splitters. splitCommandLine breaks text into arguments by its own
 * quote rules. argumentsOf trims the line, splits it, and drops the first piece as the program
 * name.
 */
#include "core/split_command_line.h"
#include "launcher/command_line.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct SplitCase {
    const char16_t* text;
    StringList expected;
};

TEST(CommandLineTest, SplitsAtSpacesWithQuotesOnlyAtTheStartOfAnArgument) {
    const SplitCase cases[] = {
        {u"", {}},
        {u"\"C:\\Program Files\\App\\app.exe\" -x \"a b\"", {u"C:\\Program Files\\App\\app.exe", u"-x", u"a b"}},
        {u"app.exe a  b", {u"app.exe", u"a", u"b"}},
        {u"app.exe \"\"", {u"app.exe", u""}},
        {u"app.exe \"a b\"c", {u"app.exe", u"a b", u"c"}},
        {u"app.exe a\"b c\"", {u"app.exe", u"a\"b", u"c\""}},
        {u"app.exe \"a\\\"b", {u"app.exe", u"a\\", u"b"}},
        {u"app.exe \"rest of line", {u"app.exe", u"rest of line"}},
        {u"app.exe a\tb", {u"app.exe", u"a\tb"}},
        {u" x", {u"", u"x"}},
        {u"\"", {u""}},
        {u"a   ", {u"a"}},
        {u"\"a\"   ", {u"a"}},
    };
    // Only a space separates arguments, so tabs stay inside them. A quote opens only at the start
    // of an argument, and its closing quote ends the argument even with text right after it.
    // Backslashes escape nothing, and an unclosed quote runs to the end. A leading space gives an
    // empty first argument, while trailing spaces give none.
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitCommandLine(c.text), c.expected) << toUtf8(c.text);
}

TEST(CommandLineTest, DropsTheProgramNameAfterTrimmingSystemWhitespace) {
    const SplitCase cases[] = {
        {u"", {}},
        {u" \t ", {}},
        {u"app.exe", {}},
        {u"\t app.exe -x \r\n", {u"-x"}},
        {u"\u3000app.exe \u0420\u0443\u0441 \u65e5\u672c\u00a0", {u"\u0420\u0443\u0441", u"\u65e5\u672c"}},
        // A command line that does not begin with the program name loses its first argument.
        {u"first second", {u"second"}},
    };
    // Trimming covers tab, CR, LF, U+3000 and the trailing no-break space, so only the arguments
    // themselves remain.
    for (const SplitCase& c : cases)
        EXPECT_EQ(argumentsOf(c.text), c.expected) << toUtf8(c.text);
}

} // namespace
} // namespace vesk
