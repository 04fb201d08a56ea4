/*
 * Gives the host the same text rules as Windows: the locale comes from the environment, spaces are
 * the Windows set, case-insensitive order lowers each unit in turn, and the 8-bit code page is
 * UTF-8.
 */
#include "platform/locale.h"

#include <clocale>
#include <cwctype>

namespace vesk::platform {

void useSystemDefaultLocale() { std::setlocale(LC_ALL, ""); }

// The characters Windows classifies as space (C1_SPACE), so both targets trim alike.
bool isSpaceCharacter(char16_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // Besides the listed units, every unit from 0x2000 through 0x200A counts as space too.
        return c >= 0x2000 && c <= 0x200A;
    }
}

int compareNoCase(const WideString& a, const WideString& b) {
    const std::size_t length = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i) {
        const auto left = static_cast<wint_t>(std::towlower(static_cast<wint_t>(a[i])));
        const auto right = static_cast<wint_t>(std::towlower(static_cast<wint_t>(b[i])));
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When the common prefix matches, the shorter string sorts first: "ab" against "ABC" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

// The host's 8-bit code page is UTF-8.
std::string toAnsi(const WideString& text) { return toUtf8(text); }

WideString fromAnsi(const std::string& text) { return fromUtf8(text); }

} // namespace vesk::platform
