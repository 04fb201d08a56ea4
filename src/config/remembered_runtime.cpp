#include "config/remembered_runtime.h"

#include "config/file_locations.h"
#include "config/settings_model.h"
#include "config/settings_store.h"
#include "platform/files.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

namespace vesk {

WideString configuredRuntimeFolder(const LaunchContext& context, bool isService, const SettingsStore& settings,
                                   const WideString& executablePath) {
    if (isNtPlatform() && !isService) {
        WideString perUser = perUserIniFile(context, executablePath, false);
        if (!perUser.empty() && platform::fileExists(perUser)) {
            // The per-user copy is not the launch's INI file: read and traced with its own origin.
            const SettingDefinition& row = setting::jrePath.row;
            WideString folder = setting::jrePath.parse(IniFileSettings(perUser).getValue(row.section, row.key));
            if (trace::enabled())
                traceSetting(row.section, row.key, folder, u"from the per-user copy " + perUser);
            return folder;
        }
        if (perUser.empty())
            trace::line({u"per-user copy: none (", noPerUserCopyReason(context), u")"});
        else
            trace::line({u"per-user copy ", perUser, u": none"});
    }
    return readSetting(settings, setting::jrePath);
}

namespace {

// The write-back is not reported to the user (the choice still holds for this launch); the trace
// says where it went.
void writeRememberedFolder(IniFileSettings& file, const WideString& runtimeFolder) {
    if (file.write(setting::jrePath.row.section, setting::jrePath.row.key, runtimeFolder))
        trace::line({u"runtime chosen by the user: remembered as JRE Path ", runtimeFolder, u" in ", file.path()});
    else
        trace::line({u"runtime chosen by the user: could not be written to ", file.path()});
}

} // namespace

void rememberRuntimeFolder(const LaunchContext& context, const WideString& runtimeFolder) {
    if (!context.settings)
        return;
    if (isNtPlatform() && !context.application->isService) {
        const WideString launcherCopy = launcherPerUserIniFile(context, true);
        if (launcherCopy.empty()) {
            trace::line({u"runtime chosen by the user: not remembered (no per-user copy: ",
                         noPerUserCopyReason(context), u")"});
            return;
        }
        for (const WideString& copy : {launcherCopy, perUserIniFile(context, context.application->pairProduct, true)})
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
