#include "platform/resources.h"

#include <windows.h>

namespace vesk::platform {

namespace {

HRSRC findRcData(std::uint32_t id, LANGID language) {
    return FindResourceExW(nullptr, RT_RCDATA, MAKEINTRESOURCEW(id), language);
}

} // namespace

std::vector<std::uint8_t> loadRcData(std::uint32_t id) {
    const LANGID userLanguage = GetUserDefaultLangID();
    const HRSRC neutral = findRcData(id, 0);
    // A lookup in a language the module lacks may fall back to the neutral entry; that match
    // does not count as the user's language, so the primary language gets its turn first.
    HRSRC found = findRcData(id, userLanguage);
    if (!found || found == neutral)
        found = findRcData(id, MAKELANGID(PRIMARYLANGID(userLanguage), SUBLANG_DEFAULT));
    if (!found)
        found = neutral;
    if (!found)
        return {};

    const DWORD size = SizeofResource(nullptr, found);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return {};
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

} // namespace vesk::platform
