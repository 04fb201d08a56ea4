// Synchronisation objects shared between the launcher's threads.
#pragma once

#include "platform/handle.h"

namespace vesk::platform {

void signalEvent(NativeHandle event);

// Keeps other threads (the VM's among them) out of a short piece of work: the system's own lock,
// held in place, so that it can live in a record that is never moved.
class Lock {
  public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void acquire();
    void release();

  private:
    alignas(alignof(void*)) unsigned char state_[64];
};

// Holds a lock for the rest of a scope.
class LockHolder {
  public:
    explicit LockHolder(Lock& lock) : lock_(lock) { lock_.acquire(); }
    ~LockHolder() { lock_.release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    Lock& lock_;
};

} // namespace vesk::platform
