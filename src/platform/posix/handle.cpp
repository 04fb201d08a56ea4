/*
 * A native handle is a KernelObject pointer; closing it deletes that object.
 */
#include "platform/handle.h"

#include "platform/posix/kernel_object.h"

namespace vesk::platform {

void closeNativeHandle(NativeHandle handle) { delete static_cast<KernelObject*>(handle); }

} // namespace vesk::platform
