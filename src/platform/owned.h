// Ownership of operating-system handles: a std::unique_ptr whose deleter is the handle's own
// close function, so that no call site closes anything by hand.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace vesk::platform {

// A handle that is a number rather than a pointer (a CryptoAPI handle, a file descriptor), made to
// behave like a pointer for std::unique_ptr: `None` is its empty value.
template <typename T, T None> class NumericHandle {
  public:
    NumericHandle() = default;
    NumericHandle(std::nullptr_t) {}
    NumericHandle(T value) : value_(value) {}
    operator T() const { return value_; }
    explicit operator bool() const { return value_ != None; }
    friend bool operator==(NumericHandle a, NumericHandle b) { return a.value_ == b.value_; }
    friend bool operator==(NumericHandle a, std::nullptr_t) { return a.value_ == None; }

  private:
    T value_ = None;
};

template <typename T, auto Close> struct Closer {
    using pointer = T;
    void operator()(T handle) const noexcept { Close(handle); }
};

// Owned<HKEY, RegCloseKey> key{opened};   // closed when `key` goes out of scope
template <typename T, auto Close> using Owned = std::unique_ptr<std::remove_pointer_t<T>, Closer<T, Close>>;

} // namespace vesk::platform
