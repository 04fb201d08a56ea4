#include "platform/sync.h"

namespace vesk::platform {

// The host creates no events: single-instance operation is Windows-only.
void signalEvent(NativeHandle) {}

} // namespace vesk::platform
