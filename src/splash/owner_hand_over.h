// The splash window as the owner of error boxes, handed over between the splash thread and the
// thread that closes the splash in an order that never leaves the owner naming a window that is
// gone.
#pragma once

#include "platform/handle.h"

#include <atomic>

namespace vesk {

class OwnerHandOver {
  public:
    explicit OwnerHandOver(std::atomic<platform::WindowHandle>& owner) : owner_(owner) {}
    OwnerHandOver(const OwnerHandOver&) = delete;
    OwnerHandOver& operator=(const OwnerHandOver&) = delete;

    // Splash thread, once its window exists. False, with nothing left published, when closing has
    // begun: a window that is about to go must not become an owner after the closer cleared it.
    bool publish(platform::WindowHandle window);

    // Closing thread, before it asks the splash thread to end: no box takes the window from now on.
    void beginClosing();

    // Splash thread, before it destroys its window: clears the owner if it still names the window.
    void withdraw(platform::WindowHandle window);

  private:
    std::atomic<platform::WindowHandle>& owner_;
    std::atomic<bool> closing_ = false;
};

} // namespace vesk
