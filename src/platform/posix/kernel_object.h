// What a NativeHandle points to on the host: an object of the platform layer that stands for a
// Windows kernel object, deleted when its owner closes the handle.
#pragma once

namespace vesk::platform {

class KernelObject {
  public:
    virtual ~KernelObject() = default;
};

} // namespace vesk::platform
