#include "jvm/java_host.h"

#include "jvm/archive_cache.h"
#include "jvm/main_class.h"
#include "jvm/stream_redirection.h"
#include "jvm/vm_output.h"
#include "platform/instance_objects.h"
#include "platform/locale.h"
#include "platform/thread.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

#include <cstddef>
#include <vector>

namespace vesk {

namespace {

// Message 203 with the reason, followed by what the VM wrote while it was being created. The
// "Error File" is installed only once the VM exists: it gets the VM's words at its path, as the
// stream would have had them, before the box waits for the user.
void reportFailedCreation(LaunchContext& context, std::uint32_t reason) {
    const std::string vmOutput = creationOutputBytes(context.vm.creationOutput);
    writeErrorFileNow(context, vmOutput);
    const WideString message = ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgJniException),
                                                            ErrorReporter::loadMessage(msgCreateVmFailed),
                                                            reason ? ErrorReporter::loadMessage(reason) : WideString());
    ErrorReporter::showErrorWithVmOutput(context.ownerWindow, message, platform::fromAnsi(vmOutput));
}

// Returns at once: the VM goes on to end the process itself, with this code. The VM comes here
// for System.exit and Runtime.halt, and also when it ends the process on a signal it answers
// itself (SIGTERM, SIGINT, SIGHUP; 128 plus its number), which the application did not ask for.
void JNICALL vmExitHook(jint code) {
    trace::line({u"exit code ", decimalText(code),
                 u" (the VM ends the process: System.exit, Runtime.halt or a signal it answers, such as SIGTERM)"});
    platform::recordExitCode(code);
}

// A VM that fails for good while it is being created (a heap it cannot reserve, say) reports on
// its output and ends the process through this hook instead of returning a result: the failure
// is reported as one without a reason of its own, JNI_ERR's, before the VM goes on to end the
// process. Once the VM exists, the hook returns at once.
void JNICALL vmAbortHook() {
    if (LaunchContext* context = endCreationCapture()) {
        trace::line({u"the VM ended the process while it was being created"});
        reportFailedCreation(*context, creationFailureReason(JNI_ERR));
    }
}

// The JNI 1.1 default arguments record. Current jni.h files no longer declare it, but VMs still
// fill its stack size when asked with version 1.1.
struct Jdk11InitArgs {
    jint version;
    char** properties;
    jint checkSource;
    jint nativeStackSize;
    jint javaStackSize;
    jint minHeapSize;
    jint maxHeapSize;
    jint verifyMode;
    char* classpath;
    void* vfprintfHook;
    void* exitHook;
    void* abortHook;
    jint enableClassGC;
    jint enableVerboseGC;
    jint disableAsyncGC;
    jint verbose;
    jboolean debugging;
    jint debugPort;
};
static_assert(sizeof(void*) != 4 || (sizeof(Jdk11InitArgs) == 72 && offsetof(Jdk11InitArgs, javaStackSize) == 16),
              "the JNI 1.1 record has its historic 32-bit layout");

std::uint32_t javaThreadEntry(void* argument) { return javaThreadMain(*static_cast<LaunchContext*>(argument)); }

} // namespace

std::uint32_t creationFailureReason(jint result) {
    switch (result) {
    case JNI_ERR:
        return msgReasonUnknown;
    case JNI_EDETACHED:
        return msgReasonDetached;
    case JNI_EVERSION:
        return msgReasonVersion;
    case JNI_ENOMEM:
        return msgReasonMemory;
    case JNI_EEXIST:
        return msgReasonExists;
    case JNI_EINVAL:
        return msgReasonInvalid;
    default:
        return 0;
    }
}

bool createJvm(LaunchContext& context) {
    std::vector<JavaVMOption> options;
    options.reserve(context.vm.jvmOptions.size() + 3);
    // The VM reads its options in order and takes the hook from where it stands: first, so that
    // what it says about every other option goes through it.
    options.push_back(JavaVMOption{const_cast<char*>("vfprintf"), vmOutputHook()});
    for (std::string& option : context.vm.jvmOptions)
        options.push_back(JavaVMOption{option.data(), nullptr});
    options.push_back(JavaVMOption{const_cast<char*>("abort"), reinterpret_cast<void*>(&vmAbortHook)});
    options.push_back(JavaVMOption{const_cast<char*>("exit"), reinterpret_cast<void*>(&vmExitHook)});

    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_2;
    arguments.nOptions = static_cast<jint>(options.size());
    arguments.options = options.data();
    arguments.ignoreUnrecognized = JNI_FALSE;

    beginCreationCapture(context);
    const jint result =
        context.vm.createJavaVMEntry(&context.vm.javaVM, reinterpret_cast<void**>(&context.vm.jniEnv), &arguments);
    endCreationCapture();
    if (result != JNI_OK) {
        trace::line({u"VM creation failed: JNI result ", decimalText(result)});
        reportFailedCreation(context, creationFailureReason(result));
        return false;
    }
    noteVmCreatedForArchive(context);
    redirectStandardStreams(context);
    return true;
}

std::uint32_t defaultJavaStackSize(const LaunchContext& context) {
    Jdk11InitArgs defaults{};
    defaults.version = JNI_VERSION_1_1;
    context.vm.defaultInitArgsEntry(&defaults);
    return defaults.javaStackSize > 0 ? static_cast<std::uint32_t>(defaults.javaStackSize) : 0;
}

std::uint32_t javaThreadMain(LaunchContext& context) {
    if (!createJvm(context))
        return 1;
    return invokeMain(context) ? 0 : 1;
}

std::uint32_t runJavaThread(LaunchContext& context) {
    if (context.vm.javaThreadStackSize == 0) {
        context.vm.javaThreadStackSize = defaultJavaStackSize(context);
        trace::line({u"Java thread stack size: ", decimalText(context.vm.javaThreadStackSize),
                     u" bytes (the VM's default; 0 is the system's)"});
    } else {
        trace::line({u"Java thread stack size: ", decimalText(context.vm.javaThreadStackSize), u" bytes (from -Xss)"});
    }
    std::uint32_t exitCode = 1;
    if (platform::runThreadAndWait(context.vm.javaThreadStackSize, javaThreadEntry, &context, exitCode))
        return exitCode;
    return javaThreadMain(context); // no thread of that size: the calling thread runs the application
}

void shutdownJavaHost(LaunchContext& context) {
    if (context.vm.javaVM)
        context.vm.javaVM->DestroyJavaVM();
}

} // namespace vesk
