// Asking the user for a runtime folder when discovery found none.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

struct RuntimeChoice {
    WideString runtimeFolder; // ends with a separator
    WideString jvmLibrary;
};

// Shows the runtime-not-found dialog; true when the user chose a runtime and pressed OK.
bool askForRuntime(LaunchContext& context, RuntimeChoice& choice);

} // namespace vesk
