/*
 * Converts text between UTF-8 and UTF-16 held in WideString, replacing each malformed or unpaired
 * unit with U+FFFD, and offers small helpers on UTF-16 text: ASCII-only case folding and
 * comparison, replacement of one character, decimal formatting of a signed 64-bit number and
 * reading of little-endian UTF-16 bytes. The functions share no state; case folding changes only A
 * to Z, so other letters compare as distinct.
 */
#include "core/text.h"

namespace vesk {

WideString fromUtf8(std::string_view text) {
    WideString out;
    // One UTF-16 unit never takes more than the UTF-8 bytes that produce it, so this reserve is
    // enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t length = 1;
        if (byte < 0x80) {
            cp = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            cp = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            cp = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            cp = byte & 0x07;
        } else {
            // A continuation byte, or any byte from 0xF8 up, starts no sequence and is replaced
            // below.
            length = 0;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        // A bad or truncated sequence yields one U+FFFD and resumes at the very next byte, so E2
        // 41 gives U+FFFD then A.
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += length;
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(WideView text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate directly followed by a low one forms one code point; any other
        // surrogate is written as U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool equalsAsciiNoCase(WideView a, WideView b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

WideString asciiLowerCase(WideView text) {
    WideString lower(text);
    for (char16_t& c : lower)
        c = asciiLower(c);
    return lower;
}

WideString replaceAll(WideString text, char16_t from, char16_t to) {
    for (auto& c : text)
        if (c == from)
            c = to;
    return text;
}

WideString decimalText(std::int64_t number) {
    // Digits are produced from the negative side, which also holds the most negative value.
    char16_t digits[24];
    std::size_t count = 0;
    const bool negative = number < 0;
    if (!negative)
        number = -number;
    do {
        // For -42, -42 % 10 is -2, so u'0' minus it is '2', then -4 gives '4'; digits come out
        // last first and are read back reversed.
        digits[count++] = static_cast<char16_t>(u'0' - number % 10);
        number /= 10;
    } while (number != 0);
    WideString text;
    if (negative)
        text += u'-';
    while (count > 0)
        text += digits[--count];
    return text;
}

WideString fromUtf16LeBytes(const std::uint8_t* bytes, std::size_t size) {
    WideString out;
    out.reserve(size / 2);
    // Each pair is low byte first, so 41 00 gives A; an odd final byte is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

} // namespace vesk
