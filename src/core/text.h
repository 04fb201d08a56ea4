// Text types shared by every module: UTF-16 strings and lists of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// All paths, settings and messages are UTF-16; lengths and positions count code units.
using WideString = std::u16string;
using WideView = std::u16string_view;
using StringList = std::vector<WideString>;

// Lossless conversions between UTF-16 and UTF-8 (unpaired surrogates become U+FFFD in UTF-8).
WideString fromUtf8(std::string_view text);
std::string toUtf8(WideView text);

// ASCII-only case folding, for names the system itself compares without regard to case.
char16_t asciiLower(char16_t c);
bool equalsAsciiNoCase(WideView a, WideView b);
WideString asciiLowerCase(WideView text);

// The text without the code units `drop` selects at either end.
template <typename Predicate> WideView trimmedOf(WideView text, Predicate drop) {
    while (!text.empty() && drop(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && drop(text.back()))
        text.remove_suffix(1);
    return text;
}

inline bool isSpaceOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

// What the profile reader skips around an INI file's lines, names and values: the ASCII controls
// 0x09-0x0D, space and the end-of-file mark 0x1A. Wider Unicode spaces (no-break, ideographic) belong to
// the text, as they do for the system's reader.
inline bool isProfileBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1A; }

// Replaces every occurrence of one code unit by another.
WideString replaceAll(WideString text, char16_t from, char16_t to);

// Signed decimal digits of a number.
WideString decimalText(std::int64_t number);

// UTF-16 code units from little-endian bytes; a final odd byte is dropped.
WideString fromUtf16LeBytes(const std::uint8_t* bytes, std::size_t size);

} // namespace vesk
