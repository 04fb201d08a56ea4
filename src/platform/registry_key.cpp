// The parts of RegistryKey common to both systems: the choice between a key of the system and one
// of another source.
#include "platform/registry.h"

namespace vesk::platform {

namespace {

// The registry's value types of text (REG_SZ, REG_EXPAND_SZ).
constexpr std::uint32_t stringType = 1;
constexpr std::uint32_t expandableStringType = 2;

} // namespace

StringList RegistryKey::subkeyNames() const { return source_ ? source_->subkeyNames() : systemSubkeyNames(); }

std::optional<std::vector<std::uint8_t>> RegistryKey::valueData(const WideString& name) const {
    if (!source_)
        return systemValueData(name);
    std::optional<RegistryValue> value = source_->value(name);
    if (!value || value->data.empty())
        return std::nullopt;
    return std::move(value->data);
}

std::optional<WideString> RegistryKey::shortText(const WideString& name, std::size_t capacity) const {
    const std::size_t limit = capacity * sizeof(char16_t);
    RegistryValue value;
    if (source_) {
        std::optional<RegistryValue> found = source_->value(name);
        if (!found || found->data.size() > limit)
            return std::nullopt;
        value = std::move(*found);
    } else if (!systemShortValue(name, limit, value.type, value.data)) {
        return std::nullopt;
    }
    if (value.type != stringType && value.type != expandableStringType)
        return std::nullopt;
    WideString text;
    for (std::size_t at = 0; at + 1 < value.data.size(); at += 2) {
        const auto unit = static_cast<char16_t>(value.data[at] | value.data[at + 1] << 8);
        if (unit == u'\0')
            return text;
        text.push_back(unit);
    }
    return std::nullopt; // no terminator
}

} // namespace vesk::platform
