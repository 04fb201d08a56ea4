// Loading and deciphering the built-in settings block from the executable's resources.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <string>

namespace vesk {

struct LaunchContext;

// Whether the executable holds a block, and whether the upgrade code unlocked it.
enum class BuiltInBlockState { none, unlocked, locked };

struct BuiltInBlock {
    WideString text; // as deciphered; what a wrong code gives is read like any other text
    BuiltInBlockState state = BuiltInBlockState::none;
};

// Whether deciphered block text is what was enciphered: it holds a section. A wrong code deciphers
// to noise, which never forms a "[...]" line between two CR LF pairs.
bool isUnlockedBlockText(const WideString& text);

// The block, deciphered in two stages keyed by the upgrade code. It is read from the launcher's
// own executable, or from the one the tool explains.
BuiltInBlock loadBuiltInBlock(const LaunchContext& context);

// One enciphered RCDATA resource read as UTF-16LE text; empty when absent or undecipherable.
// An empty executable path reads this process's own executable.
WideString decipherResource(const WideString& executablePath, std::uint32_t resourceId, const std::string& key);

} // namespace vesk
