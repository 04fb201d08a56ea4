// "JRE Path" as the launcher remembers it: read from the per-user copy of the INI once that exists,
// written there (or into the INI beside the executable) when the user has chosen a runtime.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;
class SettingsStore;

// The configured runtime folder: on the NT family a non-service launcher keeps "JRE Path" in its
// per-user copy once that exists; otherwise the value of the combined settings. Read by the
// settings step, before the application's settings are in the record.
WideString configuredRuntimeFolder(const LaunchContext& context, bool isService, const SettingsStore& settings,
                                   const WideString& executablePath);

// Remembers the runtime folder the user chose as "JRE Path": in the per-user copies on the NT
// family (for the pair product too), else in the INI beside the executable. Called once the
// chosen JVM library has loaded, or at once when the choice starts the pair product.
void rememberRuntimeFolder(const LaunchContext& context, const WideString& runtimeFolder);

} // namespace vesk
