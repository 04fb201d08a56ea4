/*
 * Closes a native handle with CloseHandle and ignores the result.
 */
#include "platform/handle.h"

#include <windows.h>

namespace vesk::platform {

void closeNativeHandle(NativeHandle handle) { CloseHandle(handle); }

} // namespace vesk::platform
