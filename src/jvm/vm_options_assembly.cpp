/*
 * Turns the settings into the VM's options and the application's arguments. The class path option
 * comes first, then the VM parameters; each option is expanded for environment variables and
 * converted to the ANSI code page. Class data sharing is added for the class path, and the output
 * and error files are stored. Finally the Cmd setting is split into arguments and everything is
 * traced when tracing is on.
 */
#include "jvm/vm_options_assembly.h"

#include "config/settings_model.h"
#include "config/settings_store.h"
#include "core/split_command_line.h"
#include "jvm/archive_cache.h"
#include "jvm/class_path.h"
#include "jvm/vm_parameters.h"
#include "platform/environment.h"
#include "platform/locale.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

namespace vesk {

namespace {

// An empty value is returned as it is, without an expansion call.
WideString expandedSetting(const SettingsStore& store, const Setting<WideString>& declared) {
    const WideString value = readSetting(store, declared);
    return value.empty() ? value : platform::expandEnvironmentStrings(value);
}

} // namespace

bool assembleJvmOptions(LaunchContext& context) {
    if (!context.settings)
        return false;
    const SettingsStore& store = *context.settings;

    const WideString classPath = buildClassPath(context, store);
    // Message 209 is shown and the launch stops.
    if (classPath.empty()) {
        ErrorReporter::showError(context.ownerWindow, ErrorReporter::loadMessage(msgClassPathMissing));
        return false;
    }
    StringList options{u"-Djava.class.path=" + classPath};
    appendVmParameters(context, readSetting(store, setting::virtualMachineParameters), options);
    for (const WideString& option : options)
        context.vm.jvmOptions.push_back(platform::toAnsi(platform::expandEnvironmentStrings(option)));
    addClassDataSharing(context, classPath);

    context.streams.set({expandedSetting(store, setting::outputFile), expandedSetting(store, setting::errorFile)});
    // Here expansion comes before splitting, so blanks from a variable do separate arguments;
    // empty tokens are dropped.
    for (WideString& token : splitCommandLine(expandedSetting(store, setting::cmd)))
        if (!token.empty())
            context.arguments.push_back(std::move(token));
    if (trace::enabled())
        traceJvmOptions(context, classPath);
    return true;
}

void traceJvmOptions(const LaunchContext& context, const WideString& classPath) {
    trace::line({u"class path: ", classPath});
    for (const std::string& option : context.vm.jvmOptions)
        trace::line({u"VM option: ", platform::fromAnsi(option)});
    // The main class is shown with '/' turned into '.', e.g. "app/Main" as "app.Main".
    trace::line({u"main class: ", replaceAll(context.application->mainClass, u'/', u'.')});
    for (const WideString& argument : context.arguments)
        trace::line({u"argument: ", argument});
}

} // namespace vesk
