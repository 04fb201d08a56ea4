/*
 * Converts Java's UTF-16 text to and from the ANSI code page, standard UTF-8, JNI's modified UTF-8
 * and hex. The Windows code-page functions handle ANSI and UTF-8, and hand-written loops handle
 * the rest. wide and javaText copy code units one for one, which holds because wchar_t is 16 bits
 * on Windows. utf8 first replaces unpaired surrogates and then converts. The hex forms keep every
 * code unit or byte, including ones the other encodings would change.
 */
#include "java_text.h"

#include <windows.h>

namespace standin {

namespace {

// Asks once for the needed length, then converts into a buffer of exactly that size; a failed
// length query (0) gives an empty string rather than a negative size.
std::wstring decode(UINT codePage, const char* text, int length) {
    if (length == 0)
        return {};
    const int size = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, result.data(), size);
    return result;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const wchar_t hexDigits[] = L"0123456789abcdef";

} // namespace

std::wstring fromAnsi(const char* text) {
    // A null pointer is shown as the text (null), so a missing option string still appears in the
    // log.
    if (!text)
        return L"(null)";
    return decode(CP_ACP, text, static_cast<int>(std::char_traits<char>::length(text)));
}

std::wstring wide(const JavaText& text) { return std::wstring(text.begin(), text.end()); }

JavaText javaText(const std::wstring& text) { return JavaText(text.begin(), text.end()); }

std::string utf8(const JavaText& text) {
    // Java's encoder writes "?" for a surrogate without its partner.
    JavaText clean = text;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char16_t unit = clean[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A high surrogate directly followed by a low one is a valid pair, and the low one is
        // skipped so it is not judged alone. Example: D83D DE00 is kept, while D83D 0041 becomes ?
        // A.
        if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            clean[i] = u'?';
    }
    const std::wstring source = wide(clean);
    if (source.empty())
        return {};
    const int length = static_cast<int>(source.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, source.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, source.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

JavaText fromUtf8(const std::string& bytes) {
    return javaText(decode(CP_UTF8, bytes.data(), static_cast<int>(bytes.size())));
}

std::string modifiedUtf8(const JavaText& text) {
    std::string result;
    for (const char16_t unit : text) {
        // U+0000 falls through to the two-byte branch and gives C0 80, so the result never holds a
        // zero byte. Each surrogate takes the three-byte branch on its own: D800 becomes ED A0 80.
        if (unit != 0 && unit < 0x80) {
            result += static_cast<char>(unit);
        } else if (unit < 0x800) {
            result += static_cast<char>(0xC0 | (unit >> 6));
            result += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (unit >> 12));
            result += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return result;
}

JavaText fromModifiedUtf8(const std::string& bytes) {
    JavaText result;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.c_str());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            result += static_cast<char16_t>(lead);
            i += 1;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < size) {
            result += static_cast<char16_t>(((lead & 0x1F) << 6) | (b[i + 1] & 0x3F));
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < size) {
            result += static_cast<char16_t>(((lead & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F));
            i += 3;
        } else {
            result += u'\uFFFD';
            i += 1;
        }
    }
    return result;
}

std::wstring logName(const std::string& name) { return wide(fromModifiedUtf8(name)); }

std::wstring hexUnits(const JavaText& text) {
    std::wstring result;
    // Shifts of 12, 8, 4 and 0 take the four nibbles from the top down, so U+0416 gives 0416.
    for (const char16_t unit : text)
        for (int shift = 12; shift >= 0; shift -= 4)
            result += hexDigits[(unit >> shift) & 0xF];
    return result;
}

std::optional<JavaText> fromHexUnits(const std::string& hex) {
    // A length that is not a multiple of four, or any non-hex digit, gives no text at all rather
    // than part of it.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    JavaText result;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned unit = 0;
        for (std::size_t j = i; j < i + 4; ++j) {
            const int digit = hexDigit(hex[j]);
            if (digit < 0)
                return std::nullopt;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        result += static_cast<char16_t>(unit);
    }
    return result;
}

std::wstring hexBytes(const std::string& bytes) {
    std::wstring result;
    for (const unsigned char byte : bytes) {
        result += hexDigits[byte >> 4];
        result += hexDigits[byte & 0xF];
    }
    return result;
}

} // namespace standin
