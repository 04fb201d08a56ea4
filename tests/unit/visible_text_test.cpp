// What the packaging tool shows of text it did not write: control and invisible characters as
// escapes that read back to exactly one text.
#include "core/visible_text.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(VisibleText, EscapesWhatWouldActOnTheTerminalOrHide) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Acme Tools 1.0", "Acme Tools 1.0"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\x1B]0;owned\x07\x1B[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"ok\rFAKE\nline\ttab\x7F", "ok\\x0dFAKE\\x0aline\\x09tab\\x7f"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\xC2\x9B"
         "31m",
         "\\u009b31m"},                            // C1 control sequence introducer
        {"exe.\xE2\x80\xAEtxt", "exe.\\u202etxt"}, // right-to-left override
        {"\xE2\x80\xA8\xE2\x81\xA6\xD8\x9C\xE2\x80\x8F", "\\u2028\\u2066\\u061c\\u200f"},
        {"\xFF\xC3(\xED\xA0\x80\xC0\xAF", "\\xff\\xc3(\\xed\\xa0\\x80\\xc0\\xaf"}, // not UTF-8
        {"C:\\Program Files\\Acme\\\\server\\x", "C:\\Program Files\\Acme\\\\server\\x"},
        {"C:\\x1b\\u202e\\x4", "C:\\x5cx1b\\x5cu202e\\x4"}, // backslashes that would read as escapes
    };
    for (const auto& c : cases)
        EXPECT_EQ(visibleText(c.text), c.shown) << c.shown;
}

// Read back: "\xHH" and "\uHHHH" are escapes, every other backslash is itself.
std::string readBack(const std::string& shown) {
    const auto hex = [&](std::size_t at, std::size_t count) {
        return at + count <= shown.size() && shown.find_first_not_of("0123456789abcdef", at) >= at + count
                   ? std::stoul(shown.substr(at, count), nullptr, 16)
                   : std::string::npos;
    };
    std::string text;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown[at] == '\\' && at + 1 < shown.size()) {
            const std::size_t digits = shown[at + 1] == 'x' ? 2 : shown[at + 1] == 'u' ? 4 : 0;
            const std::size_t value = digits != 0 ? hex(at + 2, digits) : std::string::npos;
            if (value != std::string::npos) {
                if (digits == 2) {
                    text.push_back(static_cast<char>(value));
                } else { // the escaped code points are all below U+0800 or three bytes long
                    if (value < 0x800) {
                        text.push_back(static_cast<char>(0xC0 | (value >> 6)));
                    } else {
                        text.push_back(static_cast<char>(0xE0 | (value >> 12)));
                        text.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
                    }
                    text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
                }
                at += 2 + digits;
                continue;
            }
        }
        text.push_back(shown[at++]);
    }
    return text;
}

TEST(VisibleText, EveryEscapeReadsBackToOneText) {
    for (const std::string text :
         {"\\x1b", "\\\\x1b", "\\\x1b", "\\x5c", "\\\\", "\\u202e\xE2\x80\xAE", "a\\", "\\\xFF", "\\x\\u12"}) {
        const std::string shown = visibleText(text);
        EXPECT_EQ(shown.find_first_of("\x1b\xFF"), std::string::npos) << shown;
        EXPECT_EQ(readBack(shown), text) << shown;
    }
}

} // namespace
} // namespace vesk
