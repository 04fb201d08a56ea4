#include "platform/registry.h"

namespace vesk::platform {

// The host has no registry: no key opens, so the installed-runtime search finds nothing.
void closeRegistryKey(void*) {}

RegistryKey RegistryKey::open(RegistryRoot, const WideString&, RegistryView) { return {}; }

StringList RegistryKey::systemSubkeyNames() const { return {}; }

std::optional<std::vector<std::uint8_t>> RegistryKey::systemValueData(const WideString&) const { return std::nullopt; }

bool RegistryKey::systemShortValue(const WideString&, std::size_t, std::uint32_t&, std::vector<std::uint8_t>&) const {
    return false;
}

} // namespace vesk::platform
