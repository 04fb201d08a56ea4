#include "jvm/java_host.h"

#include "launcher/launch_context.h"

namespace vesk {

void shutdownJavaHost(LaunchContext& context) {
    if (JavaVM* vm = std::exchange(context.javaVM, nullptr))
        vm->DestroyJavaVM();
    context.jniEnv = nullptr;
}

} // namespace vesk
