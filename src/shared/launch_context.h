// The one record of a launch: every setting, every discovery result and every handle.
#pragma once

#include "core/java_version.h"
#include "core/text.h"
#include "platform/handle.h"
#include "platform/sync.h"
#include "shared/launcher_location.h"
#include "shared/vm_type.h"

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

class SettingsStore;
class SplashWindow;
struct InstanceBlock;

// Deletes the launch's settings; defined beside them.
struct SettingsStoreDeleter {
    void operator()(SettingsStore* settings) const noexcept;
};

// Deletes the own splash window's record; defined beside the window, the only code that knows it.
struct SplashWindowDeleter {
    void operator()(SplashWindow* window) const noexcept;
};

// Option strings handed to VM creation, in the thread's ANSI code page.
using JvmOptionList = std::vector<std::string>;

using ExitHook = void (*)();
using CreateJavaVMFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using DefaultInitArgsFunction = jint(JNICALL*)(void*);

// A part of the record that one step reads from the settings, at the point of the launch where it
// needs them, and that every later step only reads: `set` is for that one step (and for
// `explain`, where it stands in for what the launch would change on the way).
template <typename T> class SettingsPart {
  public:
    const T& operator*() const noexcept { return value_; }
    const T* operator->() const noexcept { return &value_; }
    void set(T&& value) { value_ = std::move(value); }
    void set(const T& value) { value_ = value; }

  private:
    T value_{};
};

// [Product Information], from the INI file only: read first, since the Upgrade Code unlocks the
// built-in block.
struct ProductSettings {
    WideString name;        // "Product Name"
    WideString code;        // "Product Code"
    WideString upgradeCode; // "Upgrade Code"
};

// What the settings step reads for the steps after it, besides the product and the runtime filter.
struct ApplicationSettings {
    WideString mainClass;            // "Main Class", in the VM's form (a/b/Main)
    bool isService = false;          // "Application Type=service"
    WideString jrePath;              // "JRE Path" (or the per-user copy's), as written
    WideString downloadPage;         // "Download Page"; empty for the default address
    WideString systemPath;           // "System Path", as written
    WideString libraryPath;          // "Library Path", as written
    WideString pairProduct;          // "Pair Product", found beside the launcher
    bool pairReturnCode = false;     // "Pair Return Code"
    bool failureCheck = false;       // "Failure Check"
    bool overrideWorkingDir = false; // "Override WorkingDir"
    bool classDataSharing = false;   // "Class Data Sharing"
};

// Where the standard streams go: read with the JVM options, environment strings expanded.
struct StreamSettings {
    WideString outputFile; // "Output File"
    WideString errorFile;  // "Error File"
};

// [Display]: read when the splash screen is about to show.
struct SplashSettings {
    WideString picture;        // "Splash Screen", found beside the launcher; empty: no splash screen
    WideString shadow;         // "Splash Screen Shadow"
    bool preferNative = false; // "Preffer Native Splash Screen"
};

// What the runtime search admits and which of the admitted it favours: the runtime settings as
// data, written by the settings step and read by the search.
struct RuntimeFilter {
    VmType vmType = VmType::any;
    JavaVersion minVersion;
    JavaVersion maxVersion;
    StringList preferredVersions;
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
};

// The splash screen: the launcher's own window and its thread, or the runtime's native splash.
struct SplashState {
    platform::OwnedHandle splashThread;
    std::uint32_t splashThreadId = 0;
    SettingsPart<SplashSettings> settings;
    std::unique_ptr<SplashWindow, SplashWindowDeleter> splashWindow; // reset when the splash closes
    ExitHook exitHook = nullptr; // the native splash's close operation, until it has run
};

// The single-instance channel, as the first instance or a later one holds it.
struct InstanceState {
    InstanceBlock* instanceBlock = nullptr; // view of the shared block; unmapped by the teardown
    platform::OwnedHandle instanceMapping;
    platform::OwnedHandle listenerThread;
    platform::OwnedHandle instanceGuard;        // a later instance's hold on the argument area
    platform::OwnedHandle firstInstanceProcess; // what a later instance watches while it waits
    std::uint32_t listTakenMessage = 0;         // the first instance's "list taken"; 0: never sent
    bool isFirstInstance = false;
    bool singleInstance = false;
};

// What the VM wrote while it was being created: the last of its bytes (in its code page), so
// that a creation that fails can be reported in the VM's own words. Written by whichever VM
// thread writes, under the lock.
struct VmCreationOutput {
    platform::Lock lock;
    std::string tail;
    bool cut = false; // earlier bytes were dropped
};

// The runtime chosen and the VM made from it.
struct VmState {
    WideString jvmLibraryPath;
    JavaVersion foundVersion;
    CreateJavaVMFunction createJavaVMEntry = nullptr;
    DefaultInitArgsFunction defaultInitArgsEntry = nullptr;
    JvmOptionList jvmOptions;
    WideString archiveBeingWritten; // the partial archive this process's VM writes as it ends
    std::uint32_t javaThreadStackSize = 0;
    JavaVM* javaVM = nullptr;
    JNIEnv* jniEnv = nullptr;
    VmCreationOutput creationOutput;
    platform::OwnedHandle mainStartedEvent;
};

// Only the main thread writes the fields, except `ownerWindow` (splash thread), `vm.javaVM` and
// `vm.jniEnv` (Java thread, at VM creation) and the splash fields that closing the splash clears
// (Java thread, when main throws; the main thread is waiting for it then).
struct LaunchContext {
    // The INI file and the built-in block as the launch reads them: made once by the settings step
    // and read by every later step, so that the file is listed and the block deciphered once.
    std::unique_ptr<SettingsStore, SettingsStoreDeleter> settings;
    SettingsPart<ProductSettings> product;
    SettingsPart<ApplicationSettings> application;
    SettingsPart<RuntimeFilter> runtimeFilter;
    SettingsPart<StreamSettings> streams;
    StringList arguments; // the application's: the command line's, then "Cmd"'s
    // The folder chosen in the runtime-not-found dialog, kept until its JVM library has loaded and
    // only then remembered as "JRE Path"; empty when the user chose nothing.
    WideString chosenRuntimeFolder;
    bool runPairProduct = false;
    LauncherImage launcherImage; // set only while the tool explains an installed launcher

    SplashState splash;
    InstanceState instance;
    VmState vm;
    // The own splash window while it exists, as the owner of error boxes: written by the splash
    // thread, read by whichever thread shows a box.
    std::atomic<platform::WindowHandle> ownerWindow = nullptr;

    LaunchContext() = default;
    LaunchContext(const LaunchContext&) = delete;
    LaunchContext& operator=(const LaunchContext&) = delete;
};

// Calls the native splash's close operation once, if it is still set.
void runExitHook(LaunchContext& context);

} // namespace vesk
