#include "jvm/jvm_library.h"

#include "platform/module.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"

namespace vesk {

namespace {

void reportMissingEntry(const LaunchContext& context, std::uint32_t error) {
    ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgWindowsException),
                                  ErrorReporter::loadMessage(msgCreateJavaVMMissing), static_cast<std::int32_t>(error));
}

} // namespace

bool loadJvmLibrary(LaunchContext& context) {
    std::uint32_t error = 0;
    void* library = platform::loadLibraryForever(context.jvmLibraryPath, error);
    if (!library) {
        ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgJvmLibraryLoadFailed),
                                      context.jvmLibraryPath, static_cast<std::int32_t>(error));
        return false;
    }
    void* create = platform::exportedFunction(library, "JNI_CreateJavaVM", error);
    if (!create) {
        reportMissingEntry(context, error);
        return false;
    }
    void* defaults = platform::exportedFunction(library, "JNI_GetDefaultJavaVMInitArgs", error);
    if (!defaults) {
        reportMissingEntry(context, error);
        return false;
    }
    context.createJavaVMEntry = reinterpret_cast<CreateJavaVMFunction>(create);
    context.defaultInitArgsEntry = reinterpret_cast<DefaultInitArgsFunction>(defaults);
    return true;
}

} // namespace vesk
