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

// Replaces every occurrence of one code unit by another.
WideString replaceAll(WideString text, char16_t from, char16_t to);

// Signed decimal digits of a number.
WideString decimalText(std::int64_t number);

// UTF-16 code units from little-endian bytes; a final odd byte is dropped.
WideString fromUtf16LeBytes(const std::uint8_t* bytes, std::size_t size);

} // namespace vesk
