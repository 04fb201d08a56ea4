#include "platform/handle.h"

namespace vesk::platform {

// The host launch creates no kernel objects of the kinds these handles hold.
void closeNativeHandle(NativeHandle) {}

} // namespace vesk::platform
