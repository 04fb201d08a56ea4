// Settings that become launch decisions: "JVM Source" and "VM Provider" the acceptance and
// preference flags of the runtime search, "Single Instance" the single-instance request.
#pragma once

#include "core/text.h"

namespace vesk {

struct RuntimeFilter;

void applyRuntimeSettings(RuntimeFilter& filter, const WideString& jvmSource, const WideString& vmProvider);

// "Single Instance" is exactly "yes", and "Application Type" is not "service".
bool singleInstanceRequested(const WideString& applicationType, const WideString& singleInstance);

} // namespace vesk
