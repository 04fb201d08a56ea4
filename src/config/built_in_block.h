// Loading and deciphering the built-in settings block from the executable's resources.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <string>

namespace vesk {

// The block's text, deciphered in two stages keyed by the upgrade code; empty when there is none.
WideString loadBuiltInSettingsText(const WideString& upgradeCode);

// One enciphered RCDATA resource read as UTF-16LE text; empty when absent or undecipherable.
WideString decipherResource(std::uint32_t resourceId, const std::string& key);

} // namespace vesk
