/*
 * Walks UTF-8 text one well-formed sequence at a time, writing controls, hidden formatting
 * characters and invalid bytes as hex escapes and copying everything else unchanged; a backslash
 * is escaped only where what follows would read as an escape.
 */
#include "core/visible_text.h"

#include <cstdint>
#include <cstdio>

namespace vesk {

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True when `count` hex digits follow `at`.
bool hexDigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at > text.size() || text.size() - at < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!isHexDigit(text[at + i]))
            return false;
    return true;
}

bool readsAsEscape(std::string_view text, std::size_t backslash) {
    const std::size_t next = backslash + 1;
    return next < text.size() && ((text[next] == 'x' && hexDigitsAt(text, next + 1, 2)) ||
                                  (text[next] == 'u' && hexDigitsAt(text, next + 1, 4)));
}

bool isHidden(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the byte there starts none.
std::size_t decode(std::string_view text, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so they are refused, along
    // with stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // The caller keeps at below the size, so this cannot wrap; a truncated sequence returns 0, and
    // its bytes are escaped one by one.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // E2 80 8E builds 0x2, then 0x80, then 0x200E with length 3; E0 80 80 builds 0, which is below
    // 0x800 and is refused as overlong.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

void appendEscape(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

} // namespace

std::string visibleText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = decode(utf8, at, c);
        if (length == 0) {
            appendEscape(out, "\\x%02x", static_cast<std::uint8_t>(utf8[at]));
            ++at;
            continue;
        }
        // C0 controls and DEL decode as one byte, so their code point is the byte that the \xHH
        // escape shows.
        if (c < 0x20 || c == 0x7F)
            appendEscape(out, "\\x%02x", static_cast<unsigned>(c));
        else if (isHidden(c))
            appendEscape(out, "\\u%04x", static_cast<unsigned>(c));
        else if (c == '\\' && readsAsEscape(utf8, at))
            out += "\\x5c";
        else
            out.append(utf8.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace vesk
