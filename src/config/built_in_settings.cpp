/*
 * Answers lookups from the parsed built-in block, a missing pair reading as empty text like every
 * other settings source.
 */
#include "config/built_in_settings.h"

namespace vesk {

std::optional<WideString> BuiltInSettings::lookup(const WideString& section, const WideString& key) const {
    if (const BlockPair* pair = findBlockPair(block_, section, key))
        return pair->value;
    return std::nullopt;
}

WideString BuiltInSettings::getValue(const WideString& section, const WideString& key) const {
    return lookup(section, key).value_or(WideString{});
}

} // namespace vesk
