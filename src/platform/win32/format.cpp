#include "platform/format.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace vesk::platform {

WideString formatText(const WideString& format, std::initializer_list<FormatValue> values) {
    // wvsprintfW reads its arguments from an array of stack-sized slots: a text pointer or an int.
    std::uintptr_t slots[2] = {};
    std::size_t index = 0;
    for (const FormatValue& value : values) {
        if (index == 2)
            break;
        if (const auto* text = std::get_if<WideString>(&value))
            slots[index++] = reinterpret_cast<std::uintptr_t>(wide(*text));
        else
            slots[index++] = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(std::get<std::int32_t>(value)));
    }
    // Formatted once into a scratch buffer to learn the length (wvsprintfW stops at 1024).
    wchar_t scratch[1028];
    const int length = wvsprintfW(scratch, wide(format), reinterpret_cast<va_list>(slots));
    if (length <= 0)
        return {};
    return fromWide(scratch, static_cast<std::size_t>(length));
}

// MinGW's own formatter: C99's rules (the length a longer text needs, "z", "ll") together with the
// Microsoft runtimes' "I64", whichever the VM's build used; the system's runtime knows only part.
std::string formatCText(const char* format, std::va_list arguments) {
    char scratch[1024];
    std::va_list again;
    va_copy(again, arguments);
    const int length = __mingw_vsnprintf(scratch, sizeof scratch, format, arguments);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof scratch) {
        text.assign(scratch, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        __mingw_vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

} // namespace vesk::platform
