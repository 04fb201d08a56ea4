// The VM's life and its threads: creation, the JNIEnv of every attached thread, attaching,
// detaching and destruction. Every JNIEnv call is checked here first: its JNIEnv must belong to
// the calling thread, that thread must still be attached, and the VM must exist.
//
// As HotSpot, the VM counts a native thread from its attachment (or its creation of the VM) until
// it detaches, whether or not the thread still runs: DestroyJavaVM waits until every other
// non-daemon thread has left, so a thread that ended attached keeps it waiting for ever.
#pragma once

#include "java_world.h"
#include "standin_log.h"

#include <jni.h>
#include <windows.h>

#include "lock.h"
#include <memory>
#include <type_traits>
#include <vector>

namespace standin {

const JNIInvokeInterface_& invokeInterface(); // invocation.cpp
const JNINativeInterface_& nativeInterface(); // env_table.cpp
std::size_t unreleasedUtfChars();             // env_table.cpp: GetStringUTFChars not yet released

class Vm {
  public:
    // JNI_CreateJavaVM. The creation record gets its result and is committed before the VM does
    // anything that might end the process.
    jint create(const JavaVMInitArgs* arguments, JavaVM** vm, void** env, LogRecord& record);

    // The calling thread's Java side, for a JNIEnv function called with `env`; fatal when the
    // call could not happen in a real VM.
    JavaThread& thread(JNIEnv* env, const wchar_t* function);

    jint attach(void** env, const JavaVMAttachArgs* arguments, bool daemon, std::wstring& name);
    jint detach();
    jint getEnv(void** env, jint version);
    // Waits for the application's non-daemon threads and every other attached non-daemon thread,
    // then the VM is gone.
    jint destroy();

    bool created();
    JavaVM* javaVM() { return &javaVM_; }

  private:
    struct HandleCloser {
        void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
    };
    using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

    struct Entry {
        JNIEnv_ env;
        JavaThread java;
        bool attached = true;
        bool daemon = false;
        OwnedHandle thread;   // signalled once the thread has ended
        OwnedHandle detached; // set by DetachCurrentThread
    };
    enum class State { none, created, destroyed };

    Entry& addThread(std::wstring name, bool daemon); // with mutex_ held
    Entry* attachedEntry();                           // the calling thread's, with mutex_ held
    void waitForAttachedThreads();

    Mutex mutex_;
    State state_ = State::none;
    std::vector<std::unique_ptr<Entry>> entries_; // detached entries stay, so a stale JNIEnv is recognised
    JavaVM_ javaVM_{&invokeInterface()};
};

Vm& vm();

bool isSupportedVersion(jint version);

} // namespace standin
