// A bounded reader of raw DEFLATE data (the "deflated" method of a zip archive's entries), for
// looking at small entries of an application's jars: a class file, the manifest.
#pragma once

#include "pack/bytes.h"

#include <optional>

namespace vesk::pack {

// The data that `compressed` holds, when it decodes to at most `limit` bytes; none for damaged
// data, data that ends early, or more than `limit` bytes.
std::optional<Bytes> inflate(const std::uint8_t* compressed, std::size_t size, std::size_t limit);

} // namespace vesk::pack
