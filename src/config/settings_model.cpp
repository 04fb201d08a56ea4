#include "config/settings_model.h"

#include "config/built_in_block.h"
#include "config/file_locations.h"
#include "config/remembered_runtime.h"
#include "config/runtime_settings.h"
#include "config/settings_store.h"
#include "config/split_text.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

namespace {

constexpr std::int32_t noUpperBound = 65535;

JavaVersion lowerBoundOf(const WideString& value) {
    JavaVersion bound;
    if (value == u"any")
        bound.count = 4;
    else
        bound.parse(value, 0);
    return bound;
}

JavaVersion upperBoundOf(const WideString& value) {
    JavaVersion bound;
    if (value == u"any") {
        bound.numbers = {noUpperBound, noUpperBound, noUpperBound, noUpperBound};
        bound.count = 4;
    } else {
        bound.parse(value, noUpperBound);
    }
    return bound;
}

// Says why a block the executable holds was not unlocked: every value it holds is then missing,
// and the launch fails with a message about the first one ("Main Class") that names no cause.
void traceBuiltInBlock(BuiltInBlockState state, const WideString& iniPath, const WideString& upgradeCode) {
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

bool isYes(const WideString& value) { return platform::compareNoCase(value, u"Yes") == 0; }

VmType vmTypeOf(const WideString& value) {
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
    auto productValue = [&](const char16_t* name) {
        WideString value = ini.getValue(section::productInformation, name);
        if (trace::enabled())
            traceSetting(section::productInformation, name, value, value.empty() ? u"not set" : u"from the INI file");
        return value;
    };
    context.productCode = productValue(key::productCode);
    context.upgradeCode = productValue(key::upgradeCode);
    context.productName = productValue(key::productName);

    const BuiltInBlock block = loadBuiltInBlock(context);
    traceBuiltInBlock(block.state, iniPath, context.upgradeCode);
    context.settings.reset(new SettingsStore(std::move(ini), block.text));
    const SettingsStore& store = *context.settings;
    auto runtimeValue = [&](const char16_t* name) { return store.getValue(section::javaRuntimeEnvironment, name); };
    auto applicationValue = [&](const char16_t* name) { return store.getValue(section::application, name); };

    context.runtimeFilter.minVersion = lowerBoundOf(runtimeValue(key::minimumVersion));
    context.runtimeFilter.maxVersion = upperBoundOf(runtimeValue(key::maximumVersion));
    const WideString applicationType = applicationValue(key::applicationType);
    context.isService = applicationType == u"service";
    // Asked for here; the instance channel turns it off again when it cannot be had.
    context.instance.singleInstance = singleInstanceRequested(applicationType, applicationValue(key::singleInstance));
    context.runtimeFilter.preferredVersions = splitText(runtimeValue(key::preferredVersions), u";");
    context.jrePath = configuredRuntimeFolder(context, store, executablePath);
    context.runtimeFilter.vmType = vmTypeOf(runtimeValue(key::jvmType));
    context.downloadPage = runtimeValue(key::downloadPage);
    applyRuntimeSettings(context.runtimeFilter, runtimeValue(key::jvmSource), runtimeValue(key::vmProvider));
    context.runtimeFilter.searchModernRuntimes = isYes(runtimeValue(key::modernRuntimeSearch));
    context.runtimeFilter.acceptJavaHome = isYes(runtimeValue(key::useJavaHome));
    context.vm.classDataSharing = isYes(runtimeValue(key::classDataSharing));

    const WideString mainClass = runtimeValue(key::mainClass);
    if (mainClass.empty()) {
        ErrorReporter::showError(context.ownerWindow, ErrorReporter::loadMessage(msgMainClassMissing));
        return false;
    }
    context.mainClass = replaceAll(mainClass, u'.', u'/');

    context.failureCheck = isYes(applicationValue(key::failureCheck));
    context.overrideWorkingDir = isYes(applicationValue(key::overrideWorkingDir));
    context.systemPath = runtimeValue(key::systemPath);
    context.libraryPath = runtimeValue(key::libraryPath);
    context.pairProduct =
        besideLauncher(applicationValue(key::pairProduct), executablePath, launcherPathStyle(context));
    context.pairReturnCode = isYes(applicationValue(key::pairReturnCode));
    return true;
}

} // namespace vesk
