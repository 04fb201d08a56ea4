// The Java thread: a thread with a chosen stack size whose exit code the launcher waits for.
#pragma once

#include <cstdint>

namespace vesk::platform {

using ThreadEntry = std::uint32_t (*)(void* argument);

// Starts a thread (stack size 0: the executable's default), waits for it to end and gives its
// exit code. False, without running anything, when the thread cannot be created.
bool runThreadAndWait(std::uint32_t stackSize, ThreadEntry entry, void* argument, std::uint32_t& exitCode);

// Blocks the calling thread for good.
[[noreturn]] void sleepForever();

} // namespace vesk::platform
