/*
 * Lock builds a Win32 critical section in place inside its own byte storage state_, which the
 * static_assert checks is large and aligned enough. Construction initialises the section and
 * destruction deletes it.
 */
#include "platform/sync.h"

#include <windows.h>

#include <new>

namespace vesk::platform {

void signalEvent(NativeHandle event) { SetEvent(event); }

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= 64 && alignof(CRITICAL_SECTION) <= alignof(void*),
              "a critical section fits the lock's room");

} // namespace

Lock::Lock() { InitializeCriticalSection(new (state_) CRITICAL_SECTION); }

Lock::~Lock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(state_)); }

void Lock::acquire() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(state_)); }

void Lock::release() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(state_)); }

} // namespace vesk::platform
