// Message formatting with the system's printf-style rules (%s a text, %d a signed integer).
#pragma once

#include "core/text.h"

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace vesk::platform {

using FormatValue = std::variant<WideString, std::int32_t>;

// At most 1024 characters are produced; a longer result is cut.
WideString formatText(const WideString& format, std::initializer_list<FormatValue> values);

// 8-bit text formatted by the C rules from a format and arguments that another library hands
// over (the VM's), whatever its length: by the C library on POSIX; on Windows by the system's
// runtime, in the Microsoft dialect the VM's formats are written in, C99's length modifiers
// included.
std::string formatCText(const char* format, std::va_list arguments);

} // namespace vesk::platform
