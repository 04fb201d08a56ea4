/*
 * Locale-dependent text helpers: character classes, case-insensitive comparison, and conversion
 * between UTF-16 and the thread's ANSI code page. useSystemDefaultLocale can set that code page
 * from the system default.
 */
#include "platform/locale.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

void useSystemDefaultLocale() { SetThreadLocale(GetSystemDefaultLCID()); }

bool isSpaceCharacter(char16_t c) {
    WORD type = 0;
    const wchar_t character = static_cast<wchar_t>(c);
    // A character the system cannot classify counts as not a space.
    if (!GetStringTypeExW(GetThreadLocale(), CT_CTYPE1, &character, 1, &type))
        return false;
    return (type & C1_SPACE) != 0;
}

int compareNoCase(const WideString& a, const WideString& b) { return lstrcmpiW(wide(a), wide(b)); }

std::string toAnsi(const WideString& text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // This first call only measures the output. Empty input is returned earlier because a zero
    // length would make the call fail.
    const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, wide(text), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string ansi(static_cast<std::size_t>(size), '\0');
    // The length is passed explicitly, so no terminator is written or counted.
    WideCharToMultiByte(CP_THREAD_ACP, 0, wide(text), length, ansi.data(), size, nullptr, nullptr);
    return ansi;
}

WideString fromAnsi(const std::string& text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, converted.data(), size);
    return fromWide(converted.data(), converted.size());
}

} // namespace vesk::platform
