#include "runtime/runtime_not_found_dialog.h"

namespace vesk {

// This build has no runtime-not-found dialog: the launch ends as if the user had cancelled it.
bool askForRuntime(LaunchContext&, RuntimeChoice&) { return false; }

} // namespace vesk
