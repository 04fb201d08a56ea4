// Kernel handles that the launch logic holds (threads, events, file mappings).
#pragma once

#include "platform/owned.h"

namespace vesk::platform {

// A window is never owned by the launch logic; it only passes window handles along.
using WindowHandle = void*;

using NativeHandle = void*;
void closeNativeHandle(NativeHandle handle);

// Move-only owner of one kernel handle, closed when it is reset or destroyed.
using OwnedHandle = Owned<NativeHandle, closeNativeHandle>;

} // namespace vesk::platform
