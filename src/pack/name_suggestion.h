// "Did you mean": the known name a mistyped one most likely stands for.
#pragma once

#include "core/text.h"

#include <optional>
#include <span>

namespace vesk::pack {

// The candidate that differs only in ASCII case; else the closest by edit distance (at most a
// third of its length, ignoring case); else the one sharing the most words. None when nothing is
// close.
std::optional<WideString> closestName(WideView name, std::span<const WideString> candidates);

} // namespace vesk::pack
