/*
 * Runs an entry function on a new thread with a chosen stack size and blocks until it ends, then
 * returns its exit code. ThreadStart carries the entry and its argument to threadMain.
 */
#include "platform/thread.h"

#include "platform/handle.h"

#include <windows.h>

namespace vesk::platform {

namespace {

struct ThreadStart {
    ThreadEntry entry;
    void* argument;
};

DWORD WINAPI threadMain(void* parameter) {
    const auto* start = static_cast<const ThreadStart*>(parameter);
    return start->entry(start->argument);
}

} // namespace

bool runThreadAndWait(std::uint32_t stackSize, ThreadEntry entry, void* argument, std::uint32_t& exitCode) {
    // start lives on this stack frame, and that is valid only because this function waits for the
    // thread before it returns.
    ThreadStart start{entry, argument};
    const OwnedHandle thread(CreateThread(nullptr, stackSize, threadMain, &start, 0, nullptr));
    if (!thread)
        return false;
    // The exit code is read only after the wait, so it is the thread's final result and not
    // STILL_ACTIVE.
    WaitForSingleObject(thread.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread.get(), &code);
    exitCode = code;
    return true;
}

void sleepForever() {
    for (;;)
        Sleep(INFINITE);
}

} // namespace vesk::platform
