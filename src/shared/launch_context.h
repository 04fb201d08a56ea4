// The one record of a launch: every setting, every discovery result and every handle.
#pragma once

#include "core/java_version.h"
#include "core/text.h"
#include "platform/handle.h"
#include "shared/launcher_location.h"
#include "shared/vm_type.h"

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class SplashWindow;
struct InstanceBlock;

// Deletes the own splash window's record; defined beside the window, the only code that knows it.
struct SplashWindowDeleter {
    void operator()(SplashWindow* window) const noexcept;
};

// Option strings handed to VM creation, in the thread's ANSI code page.
using JvmOptionList = std::vector<std::string>;

using ExitHook = void (*)();
using CreateJavaVMFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using DefaultInitArgsFunction = jint(JNICALL*)(void*);

// Fields in declaration order, each with its initial value. Only the main thread writes them,
// except `ownerWindow` (splash thread), `javaVM`/`jniEnv` (Java thread, at VM creation) and the
// splash fields that closing the splash clears (Java thread, when main throws; the main thread
// is waiting for it then).
struct LaunchContext {
    platform::OwnedHandle splashThread;
    std::uint32_t splashThreadId = 0;
    WideString splashImage;
    WideString splashShadow;
    VmType vmType = VmType::any;
    WideString jvmLibraryPath;
    JavaVM* javaVM = nullptr;
    JNIEnv* jniEnv = nullptr;
    WideString mainClass;
    JavaVersion foundVersion;
    JavaVersion minVersion;
    JavaVersion maxVersion;
    StringList arguments;
    std::unique_ptr<SplashWindow, SplashWindowDeleter> splashWindow; // reset when the splash closes
    // The own splash window while it exists, as the owner of error boxes: written by the splash
    // thread, read by whichever thread shows a box.
    std::atomic<platform::WindowHandle> ownerWindow = nullptr;
    bool isService = false;
    bool acceptJdk = false;
    bool acceptJre = false;
    bool favorKind = true;
    bool allowJRockit = false;
    bool allowJavaSoft = true;
    bool allowIbm = false;
    bool favorJRockit = false;
    bool favorJavaSoft = true;
    bool favorIbm = false;
    bool searchModernRuntimes = false; // "Modern Runtime Search"
    bool acceptJavaHome = false;       // "Use JAVA_HOME"
    WideString productName;
    WideString productCode;
    WideString upgradeCode;
    JvmOptionList jvmOptions;
    StringList preferredVersions;
    WideString jrePath;
    // The folder chosen in the runtime-not-found dialog, kept until its JVM library has loaded and
    // only then remembered as "JRE Path"; empty when the user chose nothing.
    WideString chosenRuntimeFolder;
    WideString downloadPage; // "Download Page"; empty for the default address
    WideString libraryPath;
    InstanceBlock* instanceBlock = nullptr; // view of the shared block; unmapped by the teardown
    platform::OwnedHandle instanceMapping;
    platform::OwnedHandle listenerThread;
    platform::OwnedHandle instanceGuard;        // a later instance's hold on the argument area
    platform::OwnedHandle firstInstanceProcess; // what a later instance watches while it waits
    std::uint32_t listTakenMessage = 0;         // the first instance's "list taken"; 0: never sent
    bool isFirstInstance = false;
    bool singleInstance = false;
    WideString outputFile;
    WideString errorFile;
    WideString systemPath;
    WideString extraCommandLine;
    WideString pairProduct;
    bool pairReturnCode = false;
    bool failureCheck = false;
    bool overrideWorkingDir = false;
    std::uint32_t javaThreadStackSize = 0;
    ExitHook exitHook = nullptr;
    platform::OwnedHandle mainStartedEvent;
    bool runPairProduct = false;
    CreateJavaVMFunction createJavaVMEntry = nullptr;
    DefaultInitArgsFunction defaultInitArgsEntry = nullptr;
    LauncherImage launcherImage; // set only while the tool explains an installed launcher

    LaunchContext() = default;
    LaunchContext(const LaunchContext&) = delete;
    LaunchContext& operator=(const LaunchContext&) = delete;
};

// Calls the native splash's close operation once, if it is still set.
void runExitHook(LaunchContext& context);

} // namespace vesk
