// The launcher's message names and string-table numbers, from the one list in messages.def.
#pragma once

#include <cstdint>

namespace vesk {

enum MessageId : std::uint32_t {
#define VESK_MESSAGE(name, number, text) name = number,
#include "resources/messages.def"
#undef VESK_MESSAGE
};

} // namespace vesk
