#include "platform/resources.h"

#include "platform/win32/owned_handles.h"
#include "platform/win32/wide.h"

namespace vesk::platform {

namespace {

HRSRC findRcData(HMODULE module, std::uint32_t id, LANGID language) {
    return FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(id), language);
}

std::vector<std::uint8_t> loadRcDataFrom(HMODULE module, std::uint32_t id) {
    const LANGID userLanguage = GetUserDefaultLangID();
    const HRSRC neutral = findRcData(module, id, 0);
    // A lookup in a language the module lacks may fall back to the neutral entry; that match
    // does not count as the user's language, so the primary language gets its turn first.
    HRSRC found = findRcData(module, id, userLanguage);
    if (!found || found == neutral)
        found = findRcData(module, id, MAKELANGID(PRIMARYLANGID(userLanguage), SUBLANG_DEFAULT));
    if (!found)
        found = neutral;
    if (!found)
        return {};

    const DWORD size = SizeofResource(module, found);
    const HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return {};
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> loadRcData(std::uint32_t id) { return loadRcDataFrom(nullptr, id); }

std::vector<std::uint8_t> loadRcDataOf(const WideString& executablePath, std::uint32_t id) {
    // Mapped as an image for its resources only: no code of it runs, and an image of another
    // machine opens as well.
    const OwnedLibrary module(
        LoadLibraryExW(wide(executablePath), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    return module ? loadRcDataFrom(module.get(), id) : std::vector<std::uint8_t>();
}

} // namespace vesk::platform
