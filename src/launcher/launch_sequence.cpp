#include "launcher/launch_sequence.h"

#include "config/file_locations.h"
#include "config/remembered_runtime.h"
#include "config/settings_model.h"
#include "instance/instance_channel.h"
#include "jvm/java_host.h"
#include "jvm/jvm_library.h"
#include "jvm/native_paths.h"
#include "jvm/runtime_environment.h"
#include "jvm/vm_options_assembly.h"
#include "launcher/command_line.h"
#include "platform/process.h"
#include "runtime/runtime_folder.h"
#include "runtime/runtime_not_found_dialog.h"
#include "runtime/runtime_selection.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"
#include "splash/splash_screen.h"
#include "splash/splash_window.h"

namespace vesk {

bool configureLaunch(LaunchContext& context) {
    parseCommandLine(context);
    if (!readLaunchSettings(context))
        return false;
    if (!openInstanceChannel(context))
        return false;
    if (context.instance.singleInstance && !context.instance.isFirstInstance) {
        trace::line({u"single instance: the first instance runs; this launch hands it the arguments and waits "
                     u"for its answer"});
        return true; // a later instance prepares nothing more: it only waits for the answer
    }
    if (context.overrideWorkingDir)
        applyWorkingDirectory(context);
    if (discoverRuntime(context))
        return true;

    trace::line({u"no runtime found: the user is asked for one"});
    RuntimeChoice choice;
    if (!askForRuntime(context, choice))
        return false;
    trace::line({u"runtime chosen by the user: ", choice.jvmLibrary});
    context.vm.jvmLibraryPath = choice.jvmLibrary;
    checkLibraryArchitecture(context);
    // A library this launcher cannot load goes to the pair product, which loads it: remembered
    // now. Any other choice is remembered only once its library has loaded (runLaunch), so a
    // folder whose library fails is asked for again rather than failing every later launch.
    if (context.runPairProduct)
        rememberRuntimeFolder(context, choice.runtimeFolder);
    else
        context.chosenRuntimeFolder = choice.runtimeFolder;
    return true;
}

bool explainLaunch(LaunchContext& context, StringList arguments) {
    context.arguments = std::move(arguments);
    if (!readLaunchSettings(context))
        return false;
    if (context.instance.singleInstance)
        trace::line({u"single instance: asked for (a later instance hands its arguments to the first one)"});
    if (context.overrideWorkingDir) {
        trace::line({u"working directory: the launcher's folder"});
        // The launch would make that folder current before the search; this process does not.
        WideString executable;
        if (getModulePath(context, executable) && !context.jrePath.empty())
            context.jrePath = besideLauncher(context.jrePath, executable, launcherPathStyle(context));
    }
    if (!discoverRuntime(context)) {
        trace::line({u"no runtime found: the launch would show the runtime-not-found dialog"});
        return false;
    }
    if (context.runPairProduct) {
        if (isDriveRelative(context.pairProduct, launcherPathStyle(context)))
            trace::line({u"the launch would refuse the Pair Product ", context.pairProduct,
                         u" (a drive without its root folder), show message 202 and end with -1"});
        else
            trace::line({u"the launch would start the Pair Product ", context.pairProduct, u" and end"});
        return true;
    }
    prepareNativePaths(context);
    bool preferNative = false; // the launch reads the splash settings here, before it loads the library
    if (isSplashWanted(context.arguments))
        readSplashSettings(context, preferNative);
    trace::line({u"JVM library the launch would load: ", context.vm.jvmLibraryPath, u" (not loaded here)"});
    if (!assembleJvmOptions(context))
        return false;
    if (context.vm.javaThreadStackSize != 0)
        trace::line({u"Java thread stack size: ", decimalText(context.vm.javaThreadStackSize), u" bytes (from -Xss)"});
    else
        trace::line({u"Java thread stack size: the VM's default, asked from the JVM library once it is loaded "
                     u"(not loaded here)"});
    return true;
}

std::int32_t runLaunch(LaunchContext& context) {
    if (context.runPairProduct) {
        trace::line({u"starting the Pair Product ", context.pairProduct});
        return startPairProduct(context);
    }
    if (context.instance.singleInstance && !context.instance.isFirstInstance)
        return waitForInstanceReply(context);
    prepareNativePaths(context);
    if (isSplashWanted(context.arguments) && !startSplash(context))
        return 0;
    if (!loadJvmLibrary(context)) {
        if (!context.chosenRuntimeFolder.empty())
            trace::line({u"runtime chosen by the user: not remembered, its JVM library failed"});
        return -1;
    }
    if (!context.chosenRuntimeFolder.empty())
        rememberRuntimeFolder(context, context.chosenRuntimeFolder);
    if (!assembleJvmOptions(context))
        return -1;
    if (runJavaThread(context) == 0)
        return 0;
    runExitHook(context); // a native splash screen closes before the launch ends
    return -1;
}

void endLaunch(LaunchContext& context) {
    closeSplash(context);
    shutdownJavaHost(context);
    closeInstanceChannel(context);
    runExitHook(context);
}

namespace {

// ERROR_INVALID_NAME: what Windows answers for a name it cannot take as it stands.
constexpr std::uint32_t invalidNameError = 123;

} // namespace

// A pair product that cannot be started is reported and fails the launch: ending with 0 would
// tell the user, and a script waiting on the exit code, that the application ran.
std::int32_t startPairProduct(const LaunchContext& context) {
    std::int32_t exitCode = 0;
    std::uint32_t error = invalidNameError;
    // "C:Acme64.exe" names whatever folder is current on drive C: never started.
    const bool started = !isDriveRelative(context.pairProduct, launcherPathStyle(context)) &&
                         platform::startProgram(context.pairProduct, context.pairReturnCode, exitCode, error);
    if (started)
        return exitCode;
    trace::line({u"Pair Product ", context.pairProduct, u": could not be started (error ", decimalText(error), u")"});
    ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgWindowsException),
                                  u"failed to start the Pair Product " + context.pairProduct,
                                  static_cast<std::int32_t>(error));
    return -1;
}

} // namespace vesk
