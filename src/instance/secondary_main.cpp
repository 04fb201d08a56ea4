/*
 * Runs on one worker thread for each forwarded launch: it waits for the application's main to
 * start, attaches to the VM, finds secondaryMain on the main class and posts the answer back to
 * the later instance's thread under the instance message read from the shared block.
 */
#include "instance/secondary_main.h"

#include "instance/instance_block.h"
#include "jvm/java_strings.h"
#include "platform/instance_objects.h"
#include "platform/sync.h"
#include "shared/launch_context.h"

#include <atomic>

namespace vesk {

namespace {

constexpr char secondaryMainName[] = "secondaryMain";
constexpr char voidSignature[] = "([Ljava/lang/String;)V";
constexpr char intSignature[] = "([Ljava/lang/String;)I";

// The main class as main's own lookup names it: modified UTF-8, through a Java string.
jclass findMainClass(JNIEnv* env, const WideString& mainClass) {
    // The name is converted through a Java string so that FindClass receives modified UTF-8; a
    // failed conversion gives null, and nothing is called.
    jstring name = newJavaString(env, mainClass);
    if (!name)
        return nullptr;
    const char* modifiedUtf8 = env->GetStringUTFChars(name, nullptr);
    if (!modifiedUtf8)
        return nullptr;
    jclass found = env->FindClass(modifiedUtf8);
    env->ReleaseStringUTFChars(name, modifiedUtf8);
    return found;
}

void answer(std::uint32_t senderThreadId, std::uint32_t messageId, jint value) {
    platform::postThreadMessage(senderThreadId, messageId, static_cast<std::uint32_t>(value)); // a failure is ignored
}

} // namespace

std::uint32_t handleForwardedCall(ForwardedCall* call) {
    const bool dispatched = dispatchToSecondaryMain(*call->context, call->senderThreadId, call->arguments);
    // The worker owns the call and frees it only after dispatch has finished with its arguments.
    delete call;
    return dispatched ? 0 : 1;
}

bool dispatchToSecondaryMain(LaunchContext& context, std::uint32_t senderThreadId, const StringList& arguments) {
    platform::waitForEvent(context.vm.mainStartedEvent.get());
    JavaVM* vm = context.vm.javaVM;
    JNIEnv* env = nullptr;
    // Without a VM or an attached thread nothing is answered, and the later instance waits until
    // the first instance ends.
    if (!vm || vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return true;
    const std::uint32_t messageId = std::atomic_ref<std::uint32_t>(context.instance.instanceBlock->messageId).load();

    if (jclass mainClass = findMainClass(env, context.application->mainClass)) {
        bool intVariant = false;
        jmethodID method = env->GetStaticMethodID(mainClass, secondaryMainName, voidSignature);
        // A missing void variant leaves a pending exception, which must be cleared before the int
        // lookup can run.
        if (env->ExceptionOccurred())
            env->ExceptionClear();
        if (!method) {
            method = env->GetStaticMethodID(mainClass, secondaryMainName, intSignature);
            intVariant = true;
        }
        if (method) {
            if (jobjectArray array = newStringArray(env, arguments)) {
                if (intVariant) {
                    const jint result = env->CallStaticIntMethod(mainClass, method, array);
                    answer(senderThreadId, messageId, result);
                } else {
                    // The void variant is answered with 0 before it runs, so the later instance
                    // does not wait for it to return.
                    answer(senderThreadId, messageId, 0);
                    env->CallStaticVoidMethod(mainClass, method, array);
                }
            }
        }
    }
    if (env->ExceptionOccurred())
        env->ExceptionDescribe(); // printed only: no dialog for a forwarded call
    if (!context.runtimeFilter->allowIbm && !context.runtimeFilter->favorIbm)
        vm->DetachCurrentThread();
    return true;
}

} // namespace vesk
