// Text helpers shared by the Windows test tools: UTF-8 for their output, JSON string literals.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace tool_text {

// Measures the UTF-8 size for exactly length UTF-16 units, then converts into a string of that
// size. Embedded NULs survive, and a non-positive length yields an empty string.
inline std::string toUtf8(const wchar_t* text, int length) {
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

inline std::string toUtf8(const std::wstring& text) { return toUtf8(text.data(), static_cast<int>(text.size())); }

// Runs the same two passes in reverse; the input is bounded by its size, and empty input returns
// at once.
inline std::wstring fromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// A JSON string literal of UTF-8 text.
inline std::string jsonString(const std::string& utf8) {
    std::string result = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            result += escaped;
        } else {
            result += static_cast<char>(c);
        }
    }
    return result + "\"";
}

inline std::string jsonString(const std::wstring& text) { return jsonString(toUtf8(text)); }

} // namespace tool_text
