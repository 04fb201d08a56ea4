/*
 * Checks splitText: empty pieces before or between separators are kept while one after a final
 * separator is dropped, empty text gives no pieces, blanks stay inside pieces, and a two-character
 * separator such as CRLF matches only whole, leaving a lone CR or LF in place.
 */
#include "config/split_text.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(SplitTextTest, KeepsInnerEmptyPiecesButNoTrailingOne) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        StringList expected;
    };
    const Case cases[] = {
        {u"", u";", {}},
        {u"a", u";", {u"a"}},
        {u"a;;b", u";", {u"a", u"", u"b"}},
        {u"a;", u";", {u"a"}},
        {u";a", u";", {u"", u"a"}},
        {u";", u";", {u""}},
        {u"1.5;;1.6", u";", {u"1.5", u"", u"1.6"}},
        {u" a ; b ", u";", {u" a ", u" b "}},
        {u"[S]\r\nk=v\r\n", u"\r\n", {u"[S]", u"k=v"}},
        {u"a\nb\rc", u"\r\n", {u"a\nb\rc"}},
        {u"x\r\n\r\ny", u"\r\n", {u"x", u"", u"y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitText(c.text, c.separator), c.expected) << toUtf8(c.text);
}

} // namespace
} // namespace vesk
