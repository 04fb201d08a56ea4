// The argument list a later instance hands to the first: UTF-16 texts, each ended by a zero unit,
// the list ended by one more.
#pragma once

#include "core/text.h"
#include "instance/instance_block.h"

namespace vesk {

// Writes the list into the block's argument area when it fits in its first 1040 bytes (the sum
// of 2 × length + 2 over the entries, plus 2); false, and nothing written, when it does not.
bool encodeForwardedArguments(const StringList& arguments, InstanceBlock& block);

// The list in the block. Reads up to two consecutive zero units anywhere in the area; an empty
// list reads back as one empty text, an empty entry after the first ends the list, and a list
// without its end gives the entries completed before the area runs out.
StringList readForwardedArguments(const InstanceBlock& block);

} // namespace vesk
