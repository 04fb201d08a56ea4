// WideString and the Win32 wide-character API share UTF-16 code units.
#pragma once

#include "core/text.h"

namespace vesk::platform {

inline const wchar_t* wide(const WideString& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline WideString fromWide(const wchar_t* text) {
    return text ? WideString(reinterpret_cast<const char16_t*>(text)) : WideString();
}
inline WideString fromWide(const wchar_t* text, std::size_t length) {
    return WideString(reinterpret_cast<const char16_t*>(text), length);
}

} // namespace vesk::platform
