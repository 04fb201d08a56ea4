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
// over (the VM's), whatever its length. Every length and conversion of C99 is read, and those of
// Microsoft's runtimes (I, I32, I64) on Windows.
std::string formatCText(const char* format, std::va_list arguments);

} // namespace vesk::platform
