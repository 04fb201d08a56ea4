// Helpers shared by the Windows test tools: UTF-8 output, JSON string literals, other windows.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tool_support {

// Converts exactly length UTF-16 units, so embedded NULs are kept and no terminator is read. A
// zero or negative length gives an empty string. The first call measures the UTF-8 size and the
// second fills a string of that size.
inline std::string toUtf8(const wchar_t* text, int length) {
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

inline std::string toUtf8(const std::wstring& text) { return toUtf8(text.data(), static_cast<int>(text.size())); }

// Works in the same two passes in reverse. text.size() bounds the input, so no terminator is
// needed, and empty input returns at once.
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

// GetClassNameW cuts names to 255 characters; if the call fails, the zeroed buffer yields an empty
// string.
inline std::wstring windowClass(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// GetWindowTextW does not ask another process's controls for their text: send WM_GETTEXT.
inline std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    // Each message waits at most 1000 ms and gives up early on a hung window; any failure returns
    // an empty string.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length))
        return {};
    // The extra slot holds the terminator WM_GETTEXT writes. copied then gives the characters
    // actually placed, which can be fewer if the text shrank between the two messages.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, 1000, &copied))
        return {};
    return std::wstring(buffer.data(), copied);
}

} // namespace tool_support
