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

namespace {

// What a step of the launch decided: go on with the next step, or end the launch with an exit code.
struct StepOutcome {
    bool goesOn;
    std::int32_t exitCode;
};
constexpr StepOutcome goOn{true, 0};
constexpr StepOutcome endWith(std::int32_t exitCode) { return {false, exitCode}; }

// What explaining a step found: go on, or the launch would end there, having started something or not.
enum class Explained : std::uint8_t { next, wouldStart, wouldStop };

StepOutcome takeCommandLine(LaunchContext& context) {
    parseCommandLine(context);
    return goOn;
}

Explained argumentsGiven(LaunchContext&) { return Explained::next; }

StepOutcome readSettings(LaunchContext& context) { return readLaunchSettings(context) ? goOn : endWith(-1); }

Explained explainSettings(LaunchContext& context) {
    return readLaunchSettings(context) ? Explained::next : Explained::wouldStop;
}

StepOutcome openInstance(LaunchContext& context) {
    if (!openInstanceChannel(context))
        return endWith(-1);
    if (context.instance.singleInstance && !context.instance.isFirstInstance) {
        // A later instance prepares nothing more: it hands over its arguments and waits for the answer.
        trace::line({u"single instance: the first instance runs; this launch hands it the arguments and waits "
                     u"for its answer"});
        return endWith(waitForInstanceReply(context));
    }
    return goOn;
}

Explained explainInstance(LaunchContext& context) {
    if (context.instance.singleInstance)
        trace::line({u"single instance: asked for (a later instance hands its arguments to the first one)"});
    return Explained::next;
}

StepOutcome chooseWorkingDirectory(LaunchContext& context) {
    if (context.application->overrideWorkingDir)
        applyWorkingDirectory(context);
    return goOn;
}

Explained explainWorkingDirectory(LaunchContext& context) {
    if (!context.application->overrideWorkingDir)
        return Explained::next;
    trace::line({u"working directory: the launcher's folder"});
    // The launch would make that folder current before the search; this process does not, so a
    // relative "JRE Path" is taken from that folder here.
    WideString executable;
    if (getModulePath(context, executable) && !context.application->jrePath.empty()) {
        ApplicationSettings application = *context.application;
        application.jrePath = besideLauncher(application.jrePath, executable, launcherPathStyle(context));
        context.application.set(std::move(application));
    }
    return Explained::next;
}

StepOutcome findRuntime(LaunchContext& context) {
    if (discoverRuntime(context))
        return goOn;
    trace::line({u"no runtime found: the user is asked for one"});
    RuntimeChoice choice;
    if (!askForRuntime(context, choice))
        return endWith(-1);
    trace::line({u"runtime chosen by the user: ", choice.jvmLibrary});
    context.vm.jvmLibraryPath = choice.jvmLibrary;
    checkLibraryArchitecture(context);
    // A library this launcher cannot load goes to the pair product, which loads it: remembered
    // now. Any other choice is remembered only once its library has loaded (loadLibrary), so a
    // folder whose library fails is asked for again rather than failing every later launch.
    if (context.runPairProduct)
        rememberRuntimeFolder(context, choice.runtimeFolder);
    else
        context.chosenRuntimeFolder = choice.runtimeFolder;
    return goOn;
}

Explained explainRuntime(LaunchContext& context) {
    if (discoverRuntime(context))
        return Explained::next;
    trace::line({u"no runtime found: the launch would show the runtime-not-found dialog"});
    return Explained::wouldStop;
}

StepOutcome handOverToPairProduct(LaunchContext& context) {
    if (!context.runPairProduct)
        return goOn;
    trace::line({u"starting the Pair Product ", context.application->pairProduct});
    return endWith(startPairProduct(context));
}

Explained explainPairProduct(LaunchContext& context) {
    if (!context.runPairProduct)
        return Explained::next;
    const WideString& pairProduct = context.application->pairProduct;
    if (isDriveRelative(pairProduct, launcherPathStyle(context)))
        trace::line({u"the launch would refuse the Pair Product ", pairProduct,
                     u" (a drive without its root folder), show message 202 and end with -1"});
    else
        trace::line({u"the launch would start the Pair Product ", pairProduct, u" and end"});
    return Explained::wouldStart;
}

StepOutcome setNativePaths(LaunchContext& context) {
    prepareNativePaths(context);
    return goOn;
}

Explained explainNativePaths(LaunchContext& context) {
    prepareNativePaths(context); // in this process only, which starts nothing with them
    return Explained::next;
}

StepOutcome showSplash(LaunchContext& context) {
    return isSplashWanted(context.arguments) && !startSplash(context) ? endWith(0) : goOn;
}

Explained explainSplash(LaunchContext& context) {
    if (isSplashWanted(context.arguments)) // the launch reads the splash settings here, before the library
        readSplashSettings(context);
    return Explained::next;
}

StepOutcome loadLibrary(LaunchContext& context) {
    if (!loadJvmLibrary(context)) {
        if (!context.chosenRuntimeFolder.empty())
            trace::line({u"runtime chosen by the user: not remembered, its JVM library failed"});
        return endWith(-1);
    }
    if (!context.chosenRuntimeFolder.empty())
        rememberRuntimeFolder(context, context.chosenRuntimeFolder);
    return goOn;
}

Explained explainLibrary(LaunchContext& context) {
    trace::line({u"JVM library the launch would load: ", context.vm.jvmLibraryPath, u" (not loaded here)"});
    return Explained::next;
}

StepOutcome assembleOptions(LaunchContext& context) { return assembleJvmOptions(context) ? goOn : endWith(-1); }

Explained explainOptions(LaunchContext& context) {
    return assembleJvmOptions(context) ? Explained::next : Explained::wouldStop;
}

StepOutcome runApplication(LaunchContext& context) {
    if (runJavaThread(context) == 0)
        return endWith(0);
    runExitHook(context); // a native splash screen closes before the launch ends
    return endWith(-1);
}

Explained explainApplication(LaunchContext& context) {
    if (context.vm.javaThreadStackSize != 0)
        trace::line({u"Java thread stack size: ", decimalText(context.vm.javaThreadStackSize), u" bytes (from -Xss)"});
    else
        trace::line({u"Java thread stack size: the VM's default, asked from the JVM library once it is loaded "
                     u"(not loaded here)"});
    return Explained::wouldStart;
}

// One step of the launch: what the launch does, and what `explain` says of it, which only reads
// and traces (see explainLaunch). Named in a type, not held in a table, so that the launcher,
// which never explains, does not carry the explanations.
template <StepOutcome (*Launch)(LaunchContext&), Explained (*Explain)(LaunchContext&)> struct LaunchStep {
    static constexpr auto launch = Launch;
    static constexpr auto explain = Explain;
};

// The steps, walked in order until one ends the walk.
template <typename... Steps> struct StepList {
    static std::int32_t launch(LaunchContext& context) {
        StepOutcome outcome = goOn;
        (void)(((outcome = Steps::launch(context)).goesOn && ...));
        return outcome.exitCode;
    }
    static bool explain(LaunchContext& context) {
        Explained explained = Explained::next;
        (void)((((explained = Steps::explain(context)) == Explained::next) && ...));
        return explained == Explained::wouldStart;
    }
};

// The launch, in order. A later instance ends at the instance channel, a launch whose runtime
// only the pair product can load ends at the pair product; every other launch ends with the
// application (or where a step fails).
// clang-format off
using LaunchSteps = StepList<
    LaunchStep<takeCommandLine, argumentsGiven>,
    LaunchStep<readSettings, explainSettings>,
    LaunchStep<openInstance, explainInstance>,
    LaunchStep<chooseWorkingDirectory, explainWorkingDirectory>,
    LaunchStep<findRuntime, explainRuntime>,
    LaunchStep<handOverToPairProduct, explainPairProduct>,
    LaunchStep<setNativePaths, explainNativePaths>,
    LaunchStep<showSplash, explainSplash>,
    LaunchStep<loadLibrary, explainLibrary>,
    LaunchStep<assembleOptions, explainOptions>,
    LaunchStep<runApplication, explainApplication>>;
// clang-format on

} // namespace

std::int32_t runLaunch(LaunchContext& context) { return LaunchSteps::launch(context); }

bool explainLaunch(LaunchContext& context, StringList arguments) {
    context.arguments = std::move(arguments);
    return LaunchSteps::explain(context);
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
    const bool started =
        !isDriveRelative(context.application->pairProduct, launcherPathStyle(context)) &&
        platform::startProgram(context.application->pairProduct, context.application->pairReturnCode, exitCode, error);
    if (started)
        return exitCode;
    trace::line({u"Pair Product ", context.application->pairProduct, u": could not be started (error ",
                 decimalText(error), u")"});
    ErrorReporter::showErrorWith2(context.ownerWindow, ErrorReporter::loadMessage(msgWindowsException),
                                  u"failed to start the Pair Product " + context.application->pairProduct,
                                  static_cast<std::int32_t>(error));
    return -1;
}

} // namespace vesk
