#include "platform/sync.h"

#include "platform/instance_objects.h"
#include "platform/posix/kernel_object.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace vesk::platform {

namespace {

// A manual-reset event of this process. Only the process's own threads wait for it, so the host
// gives it no name in the system.
class Event : public KernelObject {
  public:
    void signal() {
        const std::lock_guard lock(mutex_);
        signalled_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return signalled_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace

NativeHandle createNamedEvent(const WideString&) { return static_cast<KernelObject*>(new Event); }

void signalEvent(NativeHandle event) { static_cast<Event*>(static_cast<KernelObject*>(event))->signal(); }

void waitForEvent(NativeHandle event) { static_cast<Event*>(static_cast<KernelObject*>(event))->wait(); }

static_assert(sizeof(std::mutex) <= 64 && alignof(std::mutex) <= alignof(void*), "a mutex fits the lock's room");

Lock::Lock() { new (state_) std::mutex; }

Lock::~Lock() { std::launder(reinterpret_cast<std::mutex*>(state_))->~mutex(); }

void Lock::acquire() { std::launder(reinterpret_cast<std::mutex*>(state_))->lock(); }

void Lock::release() { std::launder(reinterpret_cast<std::mutex*>(state_))->unlock(); }

} // namespace vesk::platform
