#include "platform/environment.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

WideString environmentVariable(const WideString& name) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wide(name), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return fromWide(buffer.data(), length);
        buffer.resize(length); // the value did not fit: length is the size it needs
    }
}

} // namespace vesk::platform
