// The splitting rule of the launcher's command line, which the "Cmd" setting follows as well.
#pragma once

#include "core/text.h"

namespace vesk {

// Only the space separates; a double quote is special only at the start of an argument.
StringList splitCommandLine(const WideString& text);

} // namespace vesk
