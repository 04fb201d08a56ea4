#include "platform/format.h"

#include "core/c_format.h"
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

// The VM's formats are written for Microsoft's C runtimes. The system's runtime, imported anyway,
// formats them once C99's length modifiers are written in its own terms. (MinGW's own formatter
// reads them all, but would add a fifth to the launcher's size.)
std::string formatCText(const char* format, std::va_list arguments) {
    const std::string rewritten = withMicrosoftLengthModifiers(format);
    // The system's formatter says only that a text did not fit: the room grows until it does, up
    // to a bound no line of the VM's comes near.
    constexpr std::size_t largest = 1 << 20;
    std::string text(1024, '\0');
    for (;;) {
        std::va_list again;
        va_copy(again, arguments);
        const int length = _vsnprintf(text.data(), text.size(), rewritten.c_str(), again);
        va_end(again);
        if (length >= 0 && static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        if (text.size() >= largest)
            return text;
        text.resize(text.size() * 2);
    }
}

} // namespace vesk::platform
