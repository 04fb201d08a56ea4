/*
 * Wraps the Win32 environment calls, converting between WideString and wide C strings through wide
 * and fromWide. Reading and expansion size their buffers from what the system reports, while the
 * setters and the folder change ignore failure.
 */
#include "platform/environment.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

WideString environmentVariable(const WideString& name) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wide(name), buffer.data(), static_cast<DWORD>(buffer.size()));
        // Zero covers an unset variable, an empty value and a failed call alike: all three give an
        // empty string.
        if (length == 0)
            return {};
        if (length < buffer.size())
            return fromWide(buffer.data(), length);
        buffer.resize(length); // the value did not fit: length is the size it needs
    }
}

void setEnvironmentVariable(const WideString& name, const WideString& value) {
    SetEnvironmentVariableW(wide(name), wide(value));
}

WideString expandEnvironmentStrings(const WideString& text) {
    const DWORD size = ExpandEnvironmentStringsW(wide(text), nullptr, 0);
    if (size == 0)
        return text;
    std::wstring buffer(size, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(wide(text), buffer.data(), size);
    if (written == 0 || written > size)
        return text;
    return fromWide(buffer.data(), written - 1); // the count includes the terminator
}

WideString searchPathVariable() { return u"Path"; }

void setCurrentDirectory(const WideString& folder) { SetCurrentDirectoryW(wide(folder)); }

} // namespace vesk::platform
