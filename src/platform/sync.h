// Synchronisation objects shared between the launcher's threads.
#pragma once

#include "platform/handle.h"

namespace vesk::platform {

void signalEvent(NativeHandle event);

} // namespace vesk::platform
