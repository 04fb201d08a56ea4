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
            trace::line({u"per-user copy: none (APPDATA is not set)"});
        else
            trace::line({u"per-user copy ", perUser, u": none"});
    }
    return settings.getValue(section::javaRuntimeEnvironment, key::jrePath);
}

void rememberRuntimeFolder(const LaunchContext& context, const WideString& runtimeFolder) {
    if (!context.settings)
        return;
    trace::line({u"runtime chosen by the user: remembered as JRE Path ", runtimeFolder});
    if (isNtPlatform() && !context.isService) {
        // Without APPDATA there is no copy to write: the write-back fails unreported.
        for (const WideString& copy :
             {launcherPerUserIniFile(context, true), perUserIniFile(context, context.pairProduct, true)})
            if (!copy.empty())
                IniFileSettings(copy).write(section::javaRuntimeEnvironment, key::jrePath, runtimeFolder);
        return;
    }
    // Through the launch's own reader, which then reads the file anew.
    context.settings->iniFile().write(section::javaRuntimeEnvironment, key::jrePath, runtimeFolder);
}

} // namespace vesk
