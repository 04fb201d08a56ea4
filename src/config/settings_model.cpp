/*
 * Reads the launch configuration into the LaunchContext in a fixed order. The three product keys
 * come from the INI file alone, because the upgrade code among them is needed to unlock the
 * built-in block. The block is then loaded, and one SettingsStore combining the INI file and the
 * block is kept in the context for later steps. Runtime filter and application values are read
 * through that store, and their order is the order of the trace. A missing "Main Class" stops the
 * read after the product, settings store and runtime filter are set, but before the application
 * record is.
 */
#include "config/settings_model.h"

#include "config/built_in_block.h"
#include "config/file_locations.h"
#include "config/remembered_runtime.h"
#include "config/runtime_settings.h"
#include "config/settings_store.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

namespace {

// Says why a block the executable holds was not unlocked: every value it holds is then missing,
// and the launch fails with a message about the first one ("Main Class") that names no cause.
void traceBuiltInBlock(BuiltInBlockState state, const WideString& iniPath, const WideString& upgradeCode) {
    // Returns before fileExists, so the file system is asked only while tracing.
    if (!trace::enabled())
        return;
    if (state == BuiltInBlockState::none)
        trace::line({u"built-in block: none"});
    else if (state == BuiltInBlockState::unlocked)
        trace::line({u"built-in block: present, unlocked by the Upgrade Code"});
    else if (!platform::fileExists(iniPath))
        trace::line({u"built-in block: present but locked: there is no INI file to give the Upgrade Code"});
    else if (upgradeCode.empty())
        trace::line({u"built-in block: present but locked: the INI file has no \"Upgrade Code\" in section [",
                     section::productInformation, u"]"});
    else
        trace::line({u"built-in block: present but locked: the Upgrade Code ", upgradeCode,
                     u" does not decipher it to settings (not the code it was built with)"});
}

} // namespace

// Locale comparison without case: "yes" and "YES" both count.
bool isYes(const WideString& value) { return platform::compareNoCase(value, u"Yes") == 0; }

VmType vmTypeOf(const WideString& value) {
    // Exact: "Server" gives VmType::any.
    if (value == u"server")
        return VmType::server;
    if (value == u"favor_server")
        return VmType::favorServer;
    return VmType::any;
}

bool readLaunchSettings(LaunchContext& context) {
    WideString iniPath;
    if (!findIniFile(context, iniPath)) {
        trace::line({u"INI file: the launcher's path gives none"});
        return false;
    }
    WideString executablePath;
    // Its result goes unchecked; findIniFile has just had a path from the same call.
    getModulePath(context, executablePath);
    return readLaunchSettingsFrom(context, iniPath, executablePath);
}

bool readLaunchSettingsFrom(LaunchContext& context, const WideString& iniPath, const WideString& executablePath) {
    if (trace::enabled()) { // asks the file system only for the trace
        trace::line({u"launcher: ", executablePath});
        trace::line(
            {u"INI file: ", iniPath, platform::fileExists(iniPath) ? u"" : u" (missing: every value is empty)"});
    }
    IniFileSettings ini(iniPath);
    ProductSettings product;
    product.code = readSetting(ini, setting::productCode);
    product.upgradeCode = readSetting(ini, setting::upgradeCode);
    product.name = readSetting(ini, setting::productName);
    // Set before loadBuiltInBlock, which reads context.product->upgradeCode, and before
    // configuredRuntimeFolder, whose per-user path needs the product name and code.
    context.product.set(std::move(product));

    const BuiltInBlock block = loadBuiltInBlock(context);
    traceBuiltInBlock(block.state, iniPath, context.product->upgradeCode);
    // The INI reader moves into the store; below it, a non-empty INI value wins, an empty one
    // keeps the built-in value, and a "[section+]" value is appended.
    context.settings.reset(new SettingsStore(std::move(ini), block.text));
    const SettingsStore& store = *context.settings;

    // Read in the order the trace has always listed them.
    RuntimeFilter filter;
    ApplicationSettings application;
    filter.minVersion = readSetting(store, setting::minimumVersion);
    filter.maxVersion = readSetting(store, setting::maximumVersion);
    const WideString applicationType = readSetting(store, setting::applicationType);
    application.isService = applicationType == u"service";
    // Asked for here; the instance channel turns it off again when it cannot be had.
    context.instance.singleInstance =
        singleInstanceRequested(applicationType, readSetting(store, setting::singleInstance));
    filter.preferredVersions = readSetting(store, setting::preferredVersions);
    // isService is passed in because context.application is set only at the end.
    application.jrePath = configuredRuntimeFolder(context, application.isService, store, executablePath);
    filter.vmType = vmTypeOf(readSetting(store, setting::jvmType));
    application.downloadPage = readSetting(store, setting::downloadPage);
    applyRuntimeSettings(filter, readSetting(store, setting::jvmSource), readSetting(store, setting::vmProvider));
    filter.searchModernRuntimes = readSetting(store, setting::modernRuntimeSearch);
    filter.acceptJavaHome = readSetting(store, setting::useJavaHome);
    application.classDataSharing = readSetting(store, setting::classDataSharing);
    // Stored before the Main Class test, so the filter is in the context even when the read fails.
    context.runtimeFilter.set(std::move(filter));

    const WideString mainClass = readSetting(store, setting::mainClass);
    if (mainClass.empty()) {
        // The application record stays unset on this path.
        ErrorReporter::showError(context.ownerWindow, ErrorReporter::loadMessage(msgMainClassMissing));
        return false;
    }
    // Dots become slashes: "com.example.Main" gives "com/example/Main".
    application.mainClass = replaceAll(mainClass, u'.', u'/');

    application.failureCheck = readSetting(store, setting::failureCheck);
    application.overrideWorkingDir = readSetting(store, setting::overrideWorkingDir);
    application.systemPath = readSetting(store, setting::systemPath);
    application.libraryPath = readSetting(store, setting::libraryPath);
    application.pairProduct =
        besideLauncher(readSetting(store, setting::pairProduct), executablePath, launcherPathStyle(context));
    application.pairReturnCode = readSetting(store, setting::pairReturnCode);
    context.application.set(std::move(application));
    return true;
}

} // namespace vesk
