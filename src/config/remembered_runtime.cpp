#include "config/remembered_runtime.h"

#include "config/file_locations.h"
#include "config/settings_model.h"
#include "config/settings_store.h"
#include "platform/files.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

namespace vesk {

WideString configuredRuntimeFolder(const LaunchContext& context, const SettingsSource& settings,
                                   const WideString& executablePath) {
    if (isNtPlatform() && !context.isService) {
        WideString perUser = perUserIniFile(context, executablePath, false);
        if (!perUser.empty() && platform::fileExists(perUser)) {
            WideString folder = IniFileSettings(perUser).getValue(section::javaRuntimeEnvironment, key::jrePath);
            if (trace::enabled())
                traceSetting(section::javaRuntimeEnvironment, key::jrePath, folder,
                             u"from the per-user copy " + perUser);
            return folder;
        }
        if (perUser.empty())
            trace::line({u"per-user copy: none (", noPerUserCopyReason(context), u")"});
        else
            trace::line({u"per-user copy ", perUser, u": none"});
    }
    return settings.getValue(section::javaRuntimeEnvironment, key::jrePath);
}

namespace {

// The write-back is not reported to the user (the choice still holds for this launch); the trace
// says where it went.
void writeRememberedFolder(IniFileSettings& file, const WideString& runtimeFolder) {
    if (file.write(section::javaRuntimeEnvironment, key::jrePath, runtimeFolder))
        trace::line({u"runtime chosen by the user: remembered as JRE Path ", runtimeFolder, u" in ", file.path()});
    else
        trace::line({u"runtime chosen by the user: could not be written to ", file.path()});
}

} // namespace

void rememberRuntimeFolder(const LaunchContext& context, const WideString& runtimeFolder) {
    if (!context.settings)
        return;
    if (isNtPlatform() && !context.isService) {
        const WideString launcherCopy = launcherPerUserIniFile(context, true);
        if (launcherCopy.empty()) {
            trace::line({u"runtime chosen by the user: not remembered (no per-user copy: ",
                         noPerUserCopyReason(context), u")"});
            return;
        }
        for (const WideString& copy : {launcherCopy, perUserIniFile(context, context.pairProduct, true)})
            if (!copy.empty()) {
                IniFileSettings file(copy);
                writeRememberedFolder(file, runtimeFolder);
            }
        return;
    }
    // Through the launch's own reader, which then reads the file anew.
    writeRememberedFolder(context.settings->iniFile(), runtimeFolder);
}

} // namespace vesk
