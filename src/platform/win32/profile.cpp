#include "platform/profile.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <vector>

namespace vesk::platform {

WideString readProfileString(const WideString& file, const WideString& section, const WideString& key) {
    // The call reports no "too small": a result that fills the buffer up to its last character may have
    // been cut, so the buffer grows until the value fits with room to spare.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD length = GetPrivateProfileStringW(wide(section), wide(key), L"", buffer.data(), size, wide(file));
        if (length != size - 1)
            return fromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

bool writeProfileString(const WideString& file, const WideString& section, const WideString& key,
                        const WideString& value) {
    return WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(file)) != FALSE;
}

} // namespace vesk::platform
