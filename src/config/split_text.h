#pragma once

#include "core/text.h"

namespace vesk {

// Splits at every occurrence of a separator of one or more characters. Inner empty pieces are
// kept, a trailing separator adds no entry, entries are not trimmed.
StringList splitText(const WideString& text, const WideString& separator);

} // namespace vesk
