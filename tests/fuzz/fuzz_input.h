// Fuzz input as the launcher's text types.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <cstdint>

namespace vesk::fuzzing {

// Pairs of bytes as UTF-16 code units: every code unit, including lone surrogates, is reachable.
inline WideString wideText(const std::uint8_t* data, std::size_t size) { return fromUtf16LeBytes(data, size); }

} // namespace vesk::fuzzing
