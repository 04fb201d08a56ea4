// The hosted VM: its creation on a Java thread of its own, and its end.
#pragma once

#include <cstdint>

#include <jni.h>

namespace vesk {

struct LaunchContext;

// Creates the VM from the "vfprintf" hook, `jvmOptions` and the "abort" and "exit" hooks, then
// redirects the standard streams. False after message 203 with the reason of the VM's result
// code, followed by what the VM wrote meanwhile.
bool createJvm(LaunchContext& context);

// The reason text for a VM creation result: -1 to -6 have one, anything else is empty.
std::uint32_t creationFailureReason(jint result);

// The stack size the VM asks for its threads (JNI 1.1 defaults); 0 when it names none.
std::uint32_t defaultJavaStackSize(const LaunchContext& context);

// Runs the Java thread (creating the VM and calling main) and gives its exit code: 0 when
// main was called and the thread left the VM, 1 on any failure.
std::uint32_t runJavaThread(LaunchContext& context);

std::uint32_t javaThreadMain(LaunchContext& context);

// Destroys the VM if one was created. Destroying it waits until the application's last
// non-daemon thread has ended, so the process lives exactly as long as the application.
void shutdownJavaHost(LaunchContext& context);

} // namespace vesk
