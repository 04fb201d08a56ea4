#include "platform/sync.h"

#include <windows.h>

namespace vesk::platform {

void signalEvent(NativeHandle event) { SetEvent(event); }

} // namespace vesk::platform
