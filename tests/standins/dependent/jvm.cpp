// A JVM library that cannot be loaded without its dependency: it imports runtime_dependency.dll
// by name, so the loader looks for it along the process's DLL search order. Creating a VM is
// refused (JNI_ERR), which ends the launch with a message once the library has loaded.
#define _JNI_IMPLEMENTATION_ // the invocation functions are exported here, not imported
#include <jni.h>
#include <windows.h>

extern "C" __declspec(dllimport) int dependencyAnswer();

extern "C" JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void*) { return JNI_OK; }

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM**, void**, void*) {
    return dependencyAnswer() == 42 ? JNI_ERR : JNI_EINVAL;
}
