// Files the settings name: a runtime folder taken from wherever the user started the application,
// and a splash picture or a pair product that is not where the launcher looks.
#include "config/settings_model.h"
#include "pack/check_session.h"
#include "platform/files.h"
#include "shared/launcher_location.h"

namespace vesk::pack {

namespace {

// "C:Acme64.exe" names the folder current on drive C:, which the launcher never reads from.
void checkNotDriveRelative(CheckSession& session, const char16_t* sectionName, const char16_t* keyName,
                           const char* whatTheLauncherDoes) {
    const CheckSession::Value file = session.value(sectionName, keyName);
    if (isDriveRelative(file.text, session.launcherStyle()))
        session.addAt(Severity::error, session.definition(sectionName, keyName), file.origin,
                      toUtf8(file.text) +
                          " names a drive but not its root folder, so it depends on the folder current "
                          "on that drive: the launcher " +
                          whatTheLauncherDoes,
                      "write the file's name relative to the launcher's folder (" + toUtf8(file.text.substr(2)) +
                          "), or a full path");
}

} // namespace

void checkFiles(CheckSession& session) {
    const CheckSession::Value jrePath = session.value(section::javaRuntimeEnvironment, key::jrePath);
    if (!jrePath.text.empty() && !isRootedPath(jrePath.text, session.launcherStyle()) &&
        !isYes(session.value(section::application, key::overrideWorkingDir).text))
        session.addAt(Severity::warning, session.definition(section::javaRuntimeEnvironment, key::jrePath),
                      jrePath.origin,
                      "a relative folder is taken from the current directory, which is wherever the user started the "
                      "application",
                      "write an absolute folder, or set Override WorkingDir=Yes in [Application] to take it from the "
                      "launcher's folder");
    checkNotDriveRelative(session, section::display, key::splashScreen, "shows no splash screen");
    checkNotDriveRelative(session, section::application, key::pairProduct,
                          "refuses to start it and ends with -1 when a 64-bit runtime is to be handed over");
    if (!session.folderKnown())
        return;
    const CheckSession::Value splash = session.value(section::display, key::splashScreen);
    if (!splash.text.empty()) {
        const std::optional<WideString> path =
            session.localPath(besideLauncher(splash.text, session.launcherExecutablePath(), session.launcherStyle()));
        if (path && !platform::fileExists(*path))
            session.addAt(Severity::error, session.definition(section::display, key::splashScreen), splash.origin,
                          "no picture at " + toUtf8(*path) + ": the launcher shows an empty, invisible splash window",
                          "ship the picture there, or correct the path (relative to the launcher's folder)");
    }
    const CheckSession::Value pair = session.value(section::application, key::pairProduct);
    if (!pair.text.empty()) {
        const std::optional<WideString> path =
            session.localPath(besideLauncher(pair.text, session.launcherExecutablePath(), session.launcherStyle()));
        if (path && !platform::fileExists(*path))
            session.addAt(Severity::warning, session.definition(section::application, key::pairProduct), pair.origin,
                          "no file at " + toUtf8(*path) + ": a 64-bit runtime cannot be handed over",
                          "ship the 64-bit launcher there, or correct the path");
    }
}

} // namespace vesk::pack
