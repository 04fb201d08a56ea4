/*
 * Runs an entry function on a new POSIX thread and joins it, carrying the entry's 32-bit exit code
 * back through the thread's void* result.
 */
#include "platform/thread.h"

#include <cstdint>
#include <pthread.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

struct ThreadStart {
    ThreadEntry entry;
    void* argument;
};

void* threadMain(void* parameter) {
    const auto* start = static_cast<const ThreadStart*>(parameter);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(start->entry(start->argument)));
}

} // namespace

bool runThreadAndWait(std::uint32_t stackSize, ThreadEntry entry, void* argument, std::uint32_t& exitCode) {
    // start may live on this stack because the join below keeps this frame alive until the thread
    // has read it.
    ThreadStart start{entry, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    bool ready = stackSize == 0 || pthread_attr_setstacksize(&attributes, stackSize) == 0;
    pthread_t thread{};
    ready = ready && pthread_create(&thread, &attributes, threadMain, &start) == 0;
    pthread_attr_destroy(&attributes);
    if (!ready)
        return false;
    void* result = nullptr;
    pthread_join(thread, &result);
    exitCode = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(result));
    return true;
}

void sleepForever() {
    // pause returns after each caught signal, hence the loop.
    for (;;)
        pause();
}

} // namespace vesk::platform
