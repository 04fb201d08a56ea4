// Environment variables of the launcher's process.
#pragma once

#include "core/text.h"

namespace vesk::platform {

// The value of a variable; empty when it is not set.
WideString environmentVariable(const WideString& name);

} // namespace vesk::platform
