#include "splash/owner_hand_over.h"

namespace vesk {

// Both sides write first and read second, in one sequentially consistent order: either the
// publisher sees `closing_` and withdraws, or its store precedes the closer's clearing.
bool OwnerHandOver::publish(platform::WindowHandle window) {
    if (closing_.load())
        return false;
    owner_.store(window);
    if (!closing_.load())
        return true;
    withdraw(window);
    return false;
}

void OwnerHandOver::beginClosing() {
    closing_.store(true);
    owner_.store(nullptr);
}

void OwnerHandOver::withdraw(platform::WindowHandle window) {
    platform::WindowHandle expected = window;
    owner_.compare_exchange_strong(expected, nullptr);
}

} // namespace vesk
