#include "platform/instance_objects.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

NativeHandle createSharedBlock(const WideString& name, std::uint32_t size, bool& existed, WideString& refusal) {
    SetLastError(0); // read right after the call: 0 there means the block is new
    HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, wide(name));
    const DWORD error = GetLastError();
    existed = error != 0;
    if (!block)
        refusal = u"the system makes no shared block " + name + u" (error " + decimalText(error) + u")";
    return block;
}

void* mapSharedBlock(NativeHandle block, std::uint32_t size) {
    return MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, size);
}

void unmapSharedBlock(void* view, std::uint32_t) { UnmapViewOfFile(view); }

NativeHandle createNamedEvent(const WideString& name) { return CreateEventW(nullptr, TRUE, FALSE, wide(name)); }

void waitForEvent(NativeHandle event) { WaitForSingleObject(event, INFINITE); }

NativeHandle createNamedGuard(const WideString& name, NativeHandle) { return CreateMutexW(nullptr, FALSE, wide(name)); }

bool acquireGuardUnlessEnded(NativeHandle guard, NativeHandle process) {
    HANDLE waited[] = {guard, process};
    // A holder that ended without releasing the guard leaves it abandoned, and ours.
    const DWORD woken = WaitForMultipleObjects(process ? 2 : 1, waited, FALSE, INFINITE);
    return woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED_0;
}

void releaseGuard(NativeHandle guard) { ReleaseMutex(guard); }

namespace {

struct ThreadStart {
    ThreadMain entry;
    void* argument;
};

DWORD WINAPI threadMain(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    return start.entry(start.argument);
}

HANDLE createThread(ThreadMain entry, void* argument, std::uint32_t* threadId) {
    auto* start = new ThreadStart{entry, argument};
    static_assert(sizeof(DWORD) == sizeof(std::uint32_t));
    HANDLE thread = CreateThread(nullptr, 0, threadMain, start, 0, reinterpret_cast<DWORD*>(threadId));
    if (!thread)
        delete start;
    return thread;
}

} // namespace

NativeHandle startThread(ThreadMain entry, void* argument, std::uint32_t* threadId) {
    return createThread(entry, argument, threadId);
}

bool startDetachedThread(ThreadMain entry, void* argument) {
    return OwnedHandle(createThread(entry, argument, nullptr)) != nullptr;
}

std::uint32_t threadExitStatus(NativeHandle thread) {
    DWORD code = 0;
    if (!GetExitCodeThread(thread, &code))
        return 0;
    return code;
}

std::uint32_t currentThreadId() { return GetCurrentThreadId(); }
std::uint32_t currentProcessId() { return GetCurrentProcessId(); }
void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::uint32_t registerMessage(const WideString& name) { return RegisterWindowMessageW(wide(name)); }

void createMessageQueue() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uint32_t wParam) {
    return PostThreadMessageW(threadId, message, static_cast<WPARAM>(wParam), 0) != FALSE;
}

bool waitForThreadMessage(ThreadMessage& received) {
    MSG message;
    // 0 is WM_QUIT; -1 (no valid window, which a null window never is) ends the loop as well.
    if (GetMessageW(&message, nullptr, 0, 0) <= 0)
        return false;
    received = {message.message, static_cast<std::uint32_t>(message.wParam)};
    return true;
}

bool takeThreadMessage(ThreadMessage& received) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    received = {message.message, static_cast<std::uint32_t>(message.wParam)};
    return true;
}

NativeHandle openProcessForQuery(std::uint32_t processId) {
    // SYNCHRONIZE as well, so that the wait can end when the process does.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId);
    return process ? process : OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
}

bool processHasEnded(NativeHandle process, std::uint32_t& exitCode) {
    // The handle's state says whether the process runs; its code alone cannot, as 259 is also a
    // code a process may end with.
    const DWORD state = WaitForSingleObject(process, 0);
    if (state == WAIT_TIMEOUT)
        return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        code = 0;
    else if (state == WAIT_FAILED && code == STILL_ACTIVE) // a handle without SYNCHRONIZE
        return false;
    exitCode = code;
    return true;
}

void waitForMessageOrExit(NativeHandle process, std::uint32_t milliseconds) {
    // MWMO_INPUTAVAILABLE: a message already in the queue ends the wait too, not only a new one.
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &process, milliseconds, QS_ALLPOSTMESSAGE, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) // a handle without SYNCHRONIZE: the plain pause
        Sleep(milliseconds);
}

void recordExitCode(std::int32_t) {}

} // namespace vesk::platform
