// Ownership of operating-system handles.
#pragma once

#include <utility>

namespace vesk::platform {

// A window is never owned by the launch logic; it only passes window handles along.
using WindowHandle = void*;

using NativeHandle = void*;
void closeNativeHandle(NativeHandle handle);

// Move-only owner of one kernel handle (thread, event, file mapping...).
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(NativeHandle handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    NativeHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(NativeHandle handle = nullptr) {
        if (handle_)
            closeNativeHandle(handle_);
        handle_ = handle;
    }

private:
    NativeHandle handle_ = nullptr;
};

} // namespace vesk::platform
