// "JVM Source" and "VM Provider" become the acceptance and preference flags of the search.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

void applyRuntimeSettings(LaunchContext& context, const WideString& jvmSource, const WideString& vmProvider);

} // namespace vesk
