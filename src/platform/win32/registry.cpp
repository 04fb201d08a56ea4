/*
 * Opens registry keys read-only in a chosen view and reads subkey names and raw value data through
 * the RegistryKey handle, whose key is closed through closeRegistryKey. Each reader answers empty,
 * nullopt or false when the key did not open, so a caller can open and read without checking in
 * between.
 */
#include "platform/registry.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

void closeRegistryKey(void* key) { RegCloseKey(static_cast<HKEY>(key)); }

RegistryKey RegistryKey::open(RegistryRoot root, const WideString& path, RegistryView view) {
    REGSAM access = KEY_READ;
    // The default view adds neither flag, so a 32-bit process on 64-bit Windows sees the
    // redirected 32-bit keys.
    if (view == RegistryView::wide64)
        access |= KEY_WOW64_64KEY;
    else if (view == RegistryView::narrow32)
        access |= KEY_WOW64_32KEY;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root == RegistryRoot::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, wide(path), 0, access,
                      &key) != ERROR_SUCCESS)
        return {};
    RegistryKey opened;
    opened.key_.reset(key);
    return opened;
}

StringList RegistryKey::systemSubkeyNames() const {
    StringList names;
    if (!key_)
        return names;
    // Enumeration stops at the first failure: at the end that is ERROR_NO_MORE_ITEMS, but any
    // other error also ends it with the names gathered so far.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256]; // the registry limits a key name to 255 characters
        // The length goes in as characters including the terminator and comes back as the name's
        // length without it.
        DWORD length = 256;
        if (RegEnumKeyExW(static_cast<HKEY>(key_.get()), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.push_back(fromWide(name, length));
    }
    return names;
}

std::optional<std::vector<std::uint8_t>> RegistryKey::systemValueData(const WideString& name) const {
    if (!key_)
        return std::nullopt;
    // The first query only learns the size, and a value of zero bytes counts as absent.
    DWORD size = 0;
    if (RegQueryValueExW(static_cast<HKEY>(key_.get()), wide(name), nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return std::nullopt;
    std::vector<std::uint8_t> data(size);
    if (RegQueryValueExW(static_cast<HKEY>(key_.get()), wide(name), nullptr, nullptr, data.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The value may have shrunk between the two queries, so the buffer is cut to the size the
    // second one reports.
    data.resize(size);
    return data;
}

bool RegistryKey::systemShortValue(const WideString& name, std::size_t limit, std::uint32_t& type,
                                   std::vector<std::uint8_t>& data) const {
    if (!key_)
        return false;
    data.resize(limit);
    DWORD size = static_cast<DWORD>(limit);
    DWORD valueType = 0;
    // A value longer than the buffer is refused (ERROR_MORE_DATA), not cut.
    if (RegQueryValueExW(static_cast<HKEY>(key_.get()), wide(name), nullptr, &valueType, data.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    data.resize(size);
    type = valueType;
    return true;
}

} // namespace vesk::platform
