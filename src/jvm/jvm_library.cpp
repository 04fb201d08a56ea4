/*
 * Loads the JVM library named by jvmLibraryPath and resolves the two JNI invocation entry points
 * that later create the VM and report its defaults. Each failure is shown to the user with the
 * system error code, and the library load failure is traced as well. The context's entry points
 * are set only once both lookups have succeeded, so a failed call leaves them untouched.
 */
#include "jvm/jvm_library.h"

#include "platform/module.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

namespace vesk {

namespace {

void reportMissingEntry(const LaunchContext& context, std::uint32_t error) {
    ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgWindowsException),
                                  ErrorReporter::loadMessage(msgCreateJavaVMMissing), static_cast<std::int32_t>(error));
}

} // namespace

bool loadJvmLibrary(LaunchContext& context) {
    std::uint32_t error = 0;
    // Never unloaded: the VM runs from this library until the process ends.
    const auto library = platform::PermanentLibrary::load(context.vm.jvmLibraryPath, error);
    if (!library) {
        trace::line({u"JVM library ", context.vm.jvmLibraryPath, u": cannot be loaded (system error ",
                     decimalText(error), u")"});
        ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgJvmLibraryLoadFailed),
                                      context.vm.jvmLibraryPath, static_cast<std::int32_t>(error));
        return false;
    }
    // The same error variable carries each lookup's system error code into its message.
    const auto create = library.function<CreateJavaVMFunction>("JNI_CreateJavaVM", error);
    if (!create) {
        reportMissingEntry(context, error);
        return false;
    }
    // Required as well: defaultJavaStackSize calls it whenever no Java thread stack size was
    // given.
    const auto defaults = library.function<DefaultInitArgsFunction>("JNI_GetDefaultJavaVMInitArgs", error);
    if (!defaults) {
        reportMissingEntry(context, error);
        return false;
    }
    trace::line({u"JVM library loaded: ", context.vm.jvmLibraryPath});
    context.vm.createJavaVMEntry = create;
    context.vm.defaultInitArgsEntry = defaults;
    return true;
}

} // namespace vesk
