#include "platform/system.h"

namespace vesk::platform {

// Per-user copies are used on the host as on the NT family.
bool isNtPlatform() { return true; }

} // namespace vesk::platform
