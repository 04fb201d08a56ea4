/*
 * Checks IniDocument against the profile reader's rules: decode takes a file's bytes and an ANSI
 * code page, find looks a key up in a section, set writes one key, and encode turns the document
 * back into bytes. One file of odd lines pins lookup, round trips pin each byte order mark and the
 * code-page fallback, and edit cases compare the whole encoded file after one set, so everything
 * the edit was not meant to touch must come back byte for byte.
 */
#include "platform/posix/ini_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesk {
namespace {

using namespace std::string_literals;

// Builds a UTF-16 file with its byte order mark: FF FE then low byte first, or FE FF then high
// byte first; each code unit is written as it stands.
std::string utf16(std::u16string_view text, bool bigEndian = false) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Renders a lookup result so a missing key shows as none and an empty value as a pair of quotes,
// which keeps the two apart in failure output.
std::string describe(const std::optional<WideString>& value) { return value ? "\"" + toUtf8(*value) + "\"" : "none"; }

// One file with the oddities settings files show in the field; ANSI in the host's code page (UTF-8).
const std::string kOddFile = "prelude = before\r\n"
                             "[Launch]\r\n"
                             "Main Class = a.B\r\n"
                             "  Indented\t=\t tabbed value\t \r\n"
                             "quoted = \"  spaced  \"\r\n"
                             "single = 'x'\r\n"
                             "unbalanced = \"x'\r\n"
                             "lone = \"\r\n"
                             "emptyquotes = \"\"\r\n"
                             "empty =\r\n"
                             "notquoted = \"a\" b\r\n"
                             "equals = a=b=c\r\n"
                             "; commented = no\r\n"
                             "  ;indented comment = no\r\n"
                             "bare\r\n"
                             "bare = later\r\n"
                             "dup = first\r\n"
                             "dup = second\r\n"
                             "nul = a\0b\r\n"s
                             "dosend = v\x1a\r\n"
                             "vtab = \x0bv\x0c\r\n"
                             "nbsp = \xc2\xa0v\xc2\xa0\r\n"
                             "cr1 = one\rcr2 = two\n"
                             "[ Spaced Name ]\r\n"
                             "k = spaced\r\n"
                             "[Unclosed\r\n"
                             "after = unclosed\r\n"
                             "[Trailing] junk\r\n"
                             "k = trailing\r\n"
                             "[Inner]Bracket]\r\n"
                             "k = inner\r\n"
                             "[launch]\r\n"
                             "late = never\r\n"
                             "[Кириллица]\r\n"
                             "Ключ = значение\r\n"
                             "[ÀÉÎĘŸ]\r\n"
                             "Ñ = latin\r\n";

// Section and key names compare without case, even beyond ASCII, and trimmed; only the first
// section and the first key of a name count, so [launch] and the second dup are never reached.
TEST(IniDocumentTest, FindsValuesWithTheProfileReadersRules) {
    struct Case {
        const char* section;
        const char* key;
        std::optional<const char*> expected;
    };
    const Case cases[] = {
        // Names: case-insensitive, trimmed on both sides of the query.
        {"Launch", "Main Class", "a.B"},
        {"LAUNCH", "main class", "a.B"},
        {"  Launch\t", " Main Class ", "a.B"},
        {"Launch", "Indented", "tabbed value"},
        {"кИРИЛЛИЦА", "кЛЮЧ", "значение"},
        {"àéîęÿ", "ñ", "latin"},
        // Values: one pair of matching quotes goes, nothing else.
        {"Launch", "quoted", "  spaced  "},
        {"Launch", "single", "x"},
        {"Launch", "unbalanced", "\"x'"},
        {"Launch", "lone", "\""},
        {"Launch", "emptyquotes", ""},
        {"Launch", "empty", ""},
        {"Launch", "notquoted", "\"a\" b"},
        {"Launch", "equals", "a=b=c"},
        {"Launch", "nul", "a"},
        // Blanks include VT, FF and the DOS end-of-file mark, but not the no-break space.
        {"Launch", "dosend", "v"},
        {"Launch", "vtab", "v"},
        {"Launch", "nbsp", "\xc2\xa0v\xc2\xa0"},
        // A lone CR ends a line.
        {"Launch", "cr1", "one"},
        {"Launch", "cr2", "two"},
        // Comments, keys without "=", and only the first key and section of a name.
        {"Launch", "; commented", std::nullopt},
        {"Launch", ";indented comment", std::nullopt},
        {"Launch", "bare", std::nullopt},
        {"Launch", "dup", "first"},
        {"Launch", "late", std::nullopt},
        // Headers.
        {"Spaced Name", "k", "spaced"},
        {"Spaced Name", "after", "unclosed"},
        {"Unclosed", "after", std::nullopt},
        {"Trailing", "k", "trailing"},
        {"Inner]Bracket", "k", "inner"},
        {"Inner", "k", std::nullopt},
        {"", "prelude", "before"},
        // Missing.
        {"Launch", "", std::nullopt},
        {"Launch", "Missing", std::nullopt},
        {"Missing", "k", std::nullopt},
    };
    // Utf8 as the code page reads the file's bytes, which carry no byte order mark, as UTF-8, so
    // the Cyrillic and accented names decode.
    IniDocument document = IniDocument::decode(kOddFile, AnsiCodePage::Utf8);
    for (const Case& c : cases) {
        std::optional<WideString> expected;
        // A case without an expected value stays nullopt, which must match a key that find does
        // not return at all, not an empty one.
        if (c.expected)
            expected = fromUtf8(*c.expected);
        EXPECT_EQ(describe(document.find(fromUtf8(c.section), fromUtf8(c.key))), describe(expected))
            << "[" << c.section << "] " << c.key;
    }
}

TEST(IniDocumentTest, ReadsEveryEncodingAndWritesItBackUnchanged) {
    const std::u16string text =
        u"[Sektion]\r\nName = \"\u0417\u043d\u0430\u0447\u0435\u043d\u0438\u0435 \u4e2d\u6587 caf\u00e9\"\r\n";
    const std::u16string expected = u"\u0417\u043d\u0430\u0447\u0435\u043d\u0438\u0435 \u4e2d\u6587 caf\u00e9";
    struct Case {
        std::string bytes;
        AnsiCodePage codePage;
        IniEncoding encoding;
    };
    const Case cases[] = {
        {toUtf8(text), AnsiCodePage::Utf8, IniEncoding::Ansi},
        {"\xEF\xBB\xBF" + toUtf8(text), AnsiCodePage::Utf8, IniEncoding::Utf8Bom},
        {"\xEF\xBB\xBF" + toUtf8(text), AnsiCodePage::Latin1, IniEncoding::Utf8Bom},
        {utf16(text), AnsiCodePage::Latin1, IniEncoding::Utf16LeBom},
        {utf16(text, true), AnsiCodePage::Utf8, IniEncoding::Utf16BeBom},
    };
    for (const Case& c : cases) {
        IniDocument document = IniDocument::decode(c.bytes, c.codePage);
        EXPECT_EQ(document.encoding(), c.encoding);
        EXPECT_EQ(document.find(u"sektion", u"NAME"), expected) << static_cast<int>(c.encoding);
        // encode must reproduce the input bytes exactly, mark included, for each detected
        // encoding.
        EXPECT_EQ(document.encode(c.codePage), c.bytes) << static_cast<int>(c.encoding);
    }
}

TEST(IniDocumentTest, ReadsAnsiBytesInTheGivenCodePage) {
    const std::string bytes = "[S]\r\nk=caf\xe9\r\n";
    EXPECT_EQ(IniDocument::decode(bytes, AnsiCodePage::Latin1).find(u"S", u"k"), u"caf\u00e9");
    // Byte E9 alone is not valid UTF-8, so it decodes to the replacement character U+FFFD rather
    // than U+00E9.
    EXPECT_EQ(IniDocument::decode(bytes, AnsiCodePage::Utf8).find(u"S", u"k"), u"caf\ufffd");
    // UTF-16 without byte order mark is not recognised: its NUL bytes make every name unmatchable.
    std::string noBom = utf16(u"[S]\r\nk=v\r\n").substr(2);
    // Without the mark the bytes read as ANSI, and the NUL high bytes between letters keep "[S]"
    // from matching.
    EXPECT_EQ(IniDocument::decode(noBom, AnsiCodePage::Utf8).find(u"S", u"k"), std::nullopt);
}

TEST(IniDocumentTest, ReturnsLongValuesWhole) {
    // Lengths on both sides of 256 and up to 100000; every value must come back whole, bare or
    // within quotes.
    for (std::size_t length : {255u, 256u, 300u, 600u, 100000u}) {
        const std::string value(length, 'v');
        IniDocument plain = IniDocument::decode("[S]\r\nk=" + value + "\r\n", AnsiCodePage::Utf8);
        IniDocument quoted = IniDocument::decode("[S]\r\nk=\"" + value + "\"\r\n", AnsiCodePage::Utf8);
        EXPECT_EQ(plain.find(u"S", u"k"), fromUtf8(value)) << length;
        EXPECT_EQ(quoted.find(u"S", u"k"), fromUtf8(value)) << length;
    }
}

TEST(IniDocumentTest, WritesOneKeyAndLeavesTheRestAsItWas) {
    struct Case {
        const char* name;
        std::string before;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::string after;
    };
    // A file mixing CRLF and LF breaks, comments, blank lines and a key with spaces around it, so
    // each case shows which of them survive an edit.
    const std::string spaced = "; top\r\n[A]\r\n  X = 1 \r\n\r\n; about B\r\n[B]\n y=2\n";
    // Written lines take the form key=value with CRLF and trimmed names and values; a replaced
    // line keeps the key's spelling from the file but loses its spacing, a new key follows the
    // section's last key line ahead of blank lines and comments, and a missing section goes at the
    // end, after a break is added to a last line that has none.
    const Case cases[] = {
        {"new file", "", u"New", u"k", u"v", "[New]\r\nk=v\r\n"},
        {"names and value trimmed", "", u" S ", u"\tk ", u"  v w  ", "[S]\r\nk=v w\r\n"},
        {"replaced in place, spelling kept", spaced, u"a", u"x", u"9",
         "; top\r\n[A]\r\nX=9\r\n\r\n; about B\r\n[B]\n y=2\n"},
        {"added after the section's last key", spaced, u"A", u"n", u"new",
         "; top\r\n[A]\r\n  X = 1 \r\nn=new\r\n\r\n; about B\r\n[B]\n y=2\n"},
        {"added to the last section", spaced, u"b", u"z", u"3",
         "; top\r\n[A]\r\n  X = 1 \r\n\r\n; about B\r\n[B]\n y=2\nz=3\r\n"},
        {"new section after a last line without break", "[A]\r\nk=1", u"B", u"c", u"3", "[A]\r\nk=1\r\n[B]\r\nc=3\r\n"},
        {"new key after a last line without break", "[A]\r\nk=1", u"A", u"k2", u"2", "[A]\r\nk=1\r\nk2=2\r\n"},
        {"a key without '=' gets the value", "[A]\r\nbare\r\nbare=2\r\n", u"A", u"BARE", u"now",
         "[A]\r\nbare=now\r\nbare=2\r\n"},
        {"first of two sections of a name", "[A]\r\nx=1\r\n[a]\r\ny=2\r\n", u"A", u"y", u"3",
         "[A]\r\nx=1\r\ny=3\r\n[a]\r\ny=2\r\n"},
        {"section without keys", "[A]\r\n[B]\r\n", u"A", u"k", u"v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"a comment is not the key", "[A]\r\n; k=old\r\n", u"A", u"k", u"new", "[A]\r\nk=new\r\n; k=old\r\n"},
        {"quotes are written as given", "", u"S", u"k", u"\"q\"", "[S]\r\nk=\"q\"\r\n"},
        {"a header without ']' is no section", "[A\r\n", u"A", u"k", u"v", "[A\r\n[A]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        IniDocument document = IniDocument::decode(c.before, AnsiCodePage::Utf8);
        // set changes the document in place; encode afterwards shows the whole file.
        document.set(c.section, c.key, c.value);
        EXPECT_EQ(document.encode(AnsiCodePage::Utf8), c.after) << c.name;
    }
}

TEST(IniDocumentTest, WritingKeepsTheEncoding) {
    const std::u16string before = u"[A]\r\nk=1\r\n";
    const std::u16string after = u"[A]\r\nk=1\r\n\u043a\u043b\u044e\u0447=\u4e2d\u6587\r\n";
    for (bool bigEndian : {false, true}) {
        IniDocument document = IniDocument::decode(utf16(before, bigEndian), AnsiCodePage::Utf8);
        document.set(u"A", u"\u043a\u043b\u044e\u0447", u"\u4e2d\u6587");
        // The added Cyrillic key and CJK value must come out in the file's own UTF-16 byte order,
        // mark included.
        EXPECT_EQ(document.encode(AnsiCodePage::Utf8), utf16(after, bigEndian)) << bigEndian;
    }
    IniDocument utf8 = IniDocument::decode("\xEF\xBB\xBF" + toUtf8(before), AnsiCodePage::Latin1);
    utf8.set(u"A", u"\u043a\u043b\u044e\u0447", u"\u4e2d\u6587");
    // A UTF-8 file stays UTF-8 even when encoded with the Latin1 code page.
    EXPECT_EQ(utf8.encode(AnsiCodePage::Latin1), "\xEF\xBB\xBF" + toUtf8(after));

    // A single-byte code page cannot hold every character: those become "?", as the system's conversion does.
    IniDocument latin1 = IniDocument::decode("[A]\r\nk=caf\xe9\r\n", AnsiCodePage::Latin1);
    latin1.set(u"A", u"n", u"\u00e9\u4e2d");
    // The first character fits Latin1 and becomes byte E9; the CJK one has no byte and becomes
    // "?".
    EXPECT_EQ(latin1.encode(AnsiCodePage::Latin1), "[A]\r\nk=caf\xe9\r\nn=\xe9?\r\n");
}

} // namespace
} // namespace vesk
