#include "jvm/main_class.h"

#include "jvm/java_strings.h"
#include "jvm/uncaught_exception.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"

namespace vesk {

namespace {

// IBM runtimes must keep the thread that created the VM inside it once main has run.
bool keepsThreadInVm(const LaunchContext& context) {
    return context.runtimeFilter->allowIbm || context.runtimeFilter->favorIbm;
}

// A failed launch ends the Java thread, and a thread must leave the VM before it ends, whatever
// the runtime: the VM's destruction in the teardown waits for every attached thread, so one that
// ended attached would keep the process alive for good.
bool fail(LaunchContext& context) {
    context.vm.javaVM->DetachCurrentThread();
    return false;
}

} // namespace

bool invokeMain(LaunchContext& context) {
    JNIEnv* env = context.vm.jniEnv;
    jstring className = newJavaString(env, context.application->mainClass);
    if (!className) {
        ErrorReporter::showErrorWith(context.ownerWindow, ErrorReporter::loadMessage(msgMainClassLoadFailed),
                                     context.application->mainClass);
        return fail(context);
    }
    const char* classNameUtf = env->GetStringUTFChars(className, nullptr);
    if (!classNameUtf) {
        env->ExceptionDescribe();
        return fail(context);
    }
    jclass mainClass = env->FindClass(classNameUtf);
    if (!mainClass) {
        env->ExceptionDescribe();
        env->ReleaseStringUTFChars(className, classNameUtf);
        ErrorReporter::showErrorWith(context.ownerWindow, ErrorReporter::loadMessage(msgMainClassNotFound),
                                     context.application->mainClass);
        return fail(context);
    }
    env->ReleaseStringUTFChars(className, classNameUtf);

    jmethodID mainMethod = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (!mainMethod) {
        if (env->ExceptionOccurred())
            env->ExceptionDescribe();
        else
            ErrorReporter::showError(context.ownerWindow, ErrorReporter::loadMessage(msgMainMethodNotFound));
        return fail(context);
    }
    jobjectArray arguments = newStringArray(env, context.arguments);
    if (!arguments) {
        env->ExceptionDescribe();
        return fail(context);
    }

    if (context.vm.mainStartedEvent)
        platform::signalEvent(context.vm.mainStartedEvent.get());
    env->CallStaticVoidMethod(mainClass, mainMethod, arguments);
    if (jthrowable thrown = env->ExceptionOccurred())
        handleUncaughtException(context, thrown);

    if (keepsThreadInVm(context))
        platform::sleepForever();
    return context.vm.javaVM->DetachCurrentThread() == JNI_OK;
}

} // namespace vesk
