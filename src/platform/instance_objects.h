// The objects by which instances of one launcher find each other and talk: a named shared block,
// a named event and a named guard, thread messages between processes, and a watch on another
// process. Named by purpose; win32/ implements them with the system's own kernel objects and
// thread message queues, posix/ with a shared file, lock ranges and datagram sockets in a folder
// that only the user may enter.
#pragma once

#include "core/text.h"
#include "platform/handle.h"

#include <cstdint>

namespace vesk::platform {

// The exit status a process or thread reports while it is still running.
constexpr std::uint32_t stillActive = 259;
// The thread message that ends a message loop.
constexpr std::uint32_t quitMessage = 0x0012;

// --- the named shared block ------------------------------------------------------------------

// Creates the page-file backed block `name` of `size` bytes, zero-filled, or opens it when some
// process holds it already (`existed`: the system's last error right after the call was not 0).
// Null on failure, with `refusal` saying why in words; on the host also when the user has no
// private folder for it, or the block found is not the user's alone (another user owns it, or
// others may read or write it).
NativeHandle createSharedBlock(const WideString& name, std::uint32_t size, bool& existed, WideString& refusal);
// A writable view of the whole block; null on failure.
void* mapSharedBlock(NativeHandle block, std::uint32_t size);
void unmapSharedBlock(void* view, std::uint32_t size);

// --- named synchronisation ---------------------------------------------------------------------

// A manual-reset event, not signalled; null on failure.
NativeHandle createNamedEvent(const WideString& name);
void waitForEvent(NativeHandle event);

// A guard that one process at a time holds; a holder that ends without releasing it gives it up.
// `block` is the shared block the guard protects (the host's guard is a lock on that block).
NativeHandle createNamedGuard(const WideString& name, NativeHandle block);
// Waits until the guard is held by the calling thread (true) or `process` has ended (false).
bool acquireGuardUnlessEnded(NativeHandle guard, NativeHandle process);
void releaseGuard(NativeHandle guard);

// --- threads and their messages ----------------------------------------------------------------

struct ThreadMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
};

using ThreadMain = std::uint32_t (*)(void* argument);

// Starts a thread of default stack size; the creation call itself stores the new thread's id
// into `threadId` (which may lie in the shared block). Null when the thread cannot be created.
NativeHandle startThread(ThreadMain entry, void* argument, std::uint32_t* threadId);
// Starts a thread nobody waits for; false when it cannot be created.
bool startDetachedThread(ThreadMain entry, void* argument);
// stillActive while the thread runs, then its exit code.
std::uint32_t threadExitStatus(NativeHandle thread);

std::uint32_t currentThreadId();
void sleepMilliseconds(std::uint32_t milliseconds);
std::uint32_t currentProcessId();

// An id for the message `name`, the same in every process of the user; 0 on failure.
std::uint32_t registerMessage(const WideString& name);
// Gives the calling thread the queue that thread messages are posted to.
void createMessageQueue();
// Posts a thread message (lParam 0) to a thread of any process; false when it cannot be posted.
bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uint32_t wParam);
// Waits for the next message of the calling thread; false once it is the quit message.
bool waitForThreadMessage(ThreadMessage& received);
// Removes the next message of the calling thread, if there is one, without waiting.
bool takeThreadMessage(ThreadMessage& received);

// --- another process ---------------------------------------------------------------------------

// Opens a process for reading its exit status only; null when it cannot be opened.
NativeHandle openProcessForQuery(std::uint32_t processId);
// True once the process has ended, with its exit code in `exitCode` (0 when it cannot be read).
// An ended process's code is taken whatever it is: a process may end with 259 (stillActive).
bool processHasEnded(NativeHandle process, std::uint32_t& exitCode);
// Returns after at most `milliseconds`, as soon as a message reaches the calling thread's queue
// or the process ends.
void waitForMessageOrExit(NativeHandle process, std::uint32_t milliseconds);

// The launcher's own exit code, as soon as it is known (and again if the VM ends the process
// with another). Windows keeps it for other processes by itself; the host keeps it for the
// later instances of a launcher whose shared block this process created.
void recordExitCode(std::int32_t code);

} // namespace vesk::platform
