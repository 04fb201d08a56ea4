// Loading and deciphering the built-in settings block from the executable's resources.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <string>

namespace vesk {

struct LaunchContext;

// The block's text, deciphered in two stages keyed by the upgrade code; empty when there is none.
// It is read from the launcher's own executable, or from the one the tool explains.
WideString loadBuiltInSettingsText(const LaunchContext& context);

// One enciphered RCDATA resource read as UTF-16LE text; empty when absent or undecipherable.
// An empty executable path reads this process's own executable.
WideString decipherResource(const WideString& executablePath, std::uint32_t resourceId, const std::string& key);

} // namespace vesk
