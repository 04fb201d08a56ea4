#include "platform/resources.h"

#include <windows.h>

namespace vesk::platform {

WideString loadStringResource(std::uint32_t id) {
    // With a zero buffer size LoadStringW hands out a read-only pointer into the string table.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return {};
    return WideString(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
}

} // namespace vesk::platform
