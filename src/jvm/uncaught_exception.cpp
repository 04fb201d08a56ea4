/*
 * Reports an exception that escaped the Java application's main method. It is printed at once and
 * the splash is closed. When Failure Check is on, printStackTrace is captured into a
 * ByteArrayOutputStream through JNI and shown in a dialog, and a true answer from the dialog ends
 * the application through System.exit(-1).
 */
#include "jvm/uncaught_exception.h"

#include "jvm/java_strings.h"
#include "jvm/stream_redirection.h"
#include "shared/launch_context.h"
#include "splash/splash_window.h"
#include "ui/java_exception_dialog.h"

namespace vesk {

void handleUncaughtException(LaunchContext& context, jthrowable thrown) {
    // Describing also clears the pending exception, which the JNI calls made later in this
    // function need.
    context.vm.jniEnv->ExceptionDescribe();
    closeSplash(context); // nothing may stay in front of the exception dialog
    if (!context.application->failureCheck)
        return;
    const WideString text = stackTraceText(context, context.vm.jniEnv, thrown);
    if (showJavaExceptionDialog(text))
        exitOnStop(context);
}

WideString stackTraceText(LaunchContext&, JNIEnv* env, jthrowable thrown) {
    jclass bytesClass = env->FindClass("java/io/ByteArrayOutputStream");
    if (!bytesClass)
        return {};
    jmethodID bytesConstructor = env->GetMethodID(bytesClass, "<init>", "()V");
    if (!bytesConstructor)
        return {};
    jobject bytes = env->NewObject(bytesClass, bytesConstructor);
    if (!bytes)
        return {};
    jobject printStream = newPrintStream(env, bytes);
    if (!printStream)
        return {};
    jclass throwableClass = env->GetObjectClass(thrown);
    if (!throwableClass)
        return {};
    jmethodID printStackTrace = env->GetMethodID(throwableClass, "printStackTrace", "(Ljava/io/PrintStream;)V");
    if (!printStackTrace)
        return {};
    // A failure inside printStackTrace is printed and cleared, and whatever was written so far is
    // still read.
    env->CallVoidMethod(thrown, printStackTrace, printStream);
    if (env->ExceptionOccurred())
        env->ExceptionDescribe();
    jclass streamClass = env->GetObjectClass(bytes);
    if (!streamClass)
        return {};
    jmethodID toString = env->GetMethodID(streamClass, "toString", "()Ljava/lang/String;");
    if (!toString)
        return {};
    // ByteArrayOutputStream.toString decodes the bytes with the platform's default charset.
    auto text = static_cast<jstring>(env->CallObjectMethod(bytes, toString));
    if (env->ExceptionOccurred())
        env->ExceptionDescribe();
    return textOfJavaString(env, text);
}

void exitOnStop(LaunchContext& context) {
    JNIEnv* env = context.vm.jniEnv;
    jclass systemClass = env->FindClass("java/lang/System");
    if (!systemClass)
        return;
    jmethodID exit = env->GetStaticMethodID(systemClass, "exit", "(I)V");
    if (!exit)
        return;
    // System.exit normally does not return; the check catches an exception it throws instead.
    env->CallStaticVoidMethod(systemClass, exit, static_cast<jint>(-1));
    if (env->ExceptionOccurred())
        env->ExceptionDescribe();
}

} // namespace vesk
