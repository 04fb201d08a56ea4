// Message formatting with the system's printf-style rules (%s a text, %d a signed integer).
#pragma once

#include "core/text.h"

#include <cstdint>
#include <initializer_list>
#include <variant>

namespace vesk::platform {

using FormatValue = std::variant<WideString, std::int32_t>;

// At most 1024 characters are produced; a longer result is cut.
WideString formatText(const WideString& format, std::initializer_list<FormatValue> values);

} // namespace vesk::platform
