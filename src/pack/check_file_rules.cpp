// Files the settings name: a runtime folder taken from wherever the user started the application,
// and a splash picture or a pair product that is not where the launcher looks.
#include "config/settings_model.h"
#include "pack/check_session.h"
#include "platform/files.h"
#include "shared/launcher_location.h"

#include <string_view>

namespace vesk::pack {

namespace {

// "C:Acme64.exe" names the folder current on drive C:, which the launcher never reads from.
void checkNotDriveRelative(CheckSession& session, const char16_t* sectionName, const char16_t* keyName,
                           const char* whatTheLauncherDoes) {
    const CheckSession::Value file = session.value(sectionName, keyName);
    // isDriveRelative is asked with the launcher's path style, not this machine's. The fix drops
    // the first two characters of the text, so for C:Acme64.exe it proposes Acme64.exe.
    if (isDriveRelative(file.text, session.launcherStyle()))
        session.addAt(Severity::error, session.definition(sectionName, keyName), file.origin,
                      toUtf8(file.text) +
                          " names a drive but not its root folder, so it depends on the folder current "
                          "on that drive: the launcher " +
                          whatTheLauncherDoes,
                      "write the file's name relative to the launcher's folder (" + toUtf8(file.text.substr(2)) +
                          "), or a full path");
}

enum class Picture { bmp, gif, jpeg, png, icon, metafile, other };

// The picture's format from its first bytes.
Picture pictureFormat(const std::string& bytes) {
    // The size test comes first, so a read shorter than a signature never matches it and compare
    // never reaches past the end. A 3-byte file, for example, fails the 8-byte PNG test instead of
    // reading beyond it.
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return bytes.size() >= offset + magic.size() && bytes.compare(offset, magic.size(), magic) == 0;
    };
    if (at(0, "BM"))
        return Picture::bmp;
    if (at(0, "GIF87a") || at(0, "GIF89a"))
        return Picture::gif;
    if (at(0, "\xFF\xD8\xFF"))
        return Picture::jpeg;
    if (at(0, "\x89PNG\r\n\x1A\n"))
        return Picture::png;
    // The signature holds NUL bytes, so the view is built with an explicit length of 4; a plain
    // literal would end at its first zero.
    if (at(0, std::string_view("\0\0\1\0", 4)))
        return Picture::icon;
    // A placeable metafile, a plain one (in memory or on disk, with its 9-word header), an enhanced one.
    if (at(0, "\xD7\xCD\xC6\x9A") || at(0, std::string_view("\1\0\x09\0", 4)) ||
        at(0, std::string_view("\2\0\x09\0", 4)) || (at(0, std::string_view("\1\0\0\0", 4)) && at(40, " EMF")))
        return Picture::metafile;
    // Anything unmatched, an empty read included, lands here. checkSplashFormat counts other as
    // unreadable both by the runtime's library and by the launcher's own window.
    return Picture::other;
}

// Gives the phrase that follows "holds" in a finding. other leaves the switch and gets the closing
// text, so every enumerator yields a phrase.
const char* pictureName(Picture picture) {
    switch (picture) {
    case Picture::bmp:
        return "a BMP picture";
    case Picture::gif:
        return "a GIF picture";
    case Picture::jpeg:
        return "a JPEG picture";
    case Picture::png:
        return "a PNG picture";
    case Picture::icon:
        return "an icon";
    case Picture::metafile:
        return "a Windows metafile";
    case Picture::other:
        break;
    }
    return "no picture format it knows";
}

// The launcher's own splash window (Windows) shows what the system's picture loader reads; the
// runtime's splash library, which "Preffer Native Splash Screen" asks for, reads GIF, JPEG and
// PNG (java.awt.SplashScreen's formats). The Linux launcher has no window of its own.
void checkSplashFormat(CheckSession& session, const CheckSession::Value& splash, const WideString& path) {
    // The two flags pick which reader is judged. A Linux launcher without the native splash is
    // skipped entirely, while a Linux launcher with it is judged by the runtime's formats, like a
    // Windows one.
    const bool native = isYes(session.value(section::display, key::preferNativeSplashScreen).text);
    const bool linux = session.input().launcher == LauncherKind::linux;
    if (linux && !native)
        return;
    // Only 64 bytes are read, which covers the deepest test: 4 bytes at offset 40. A file that
    // cannot be read gives no finding at all.
    const std::optional<std::string> start = platform::readFileStart(path, 64);
    if (!start)
        return;
    const Picture picture = pictureFormat(*start);
    // With the native splash, only GIF, JPEG and PNG pass. Otherwise every known format passes
    // except PNG. A BMP file, for example, passes when Preffer Native Splash Screen is off and is
    // an error when it is on.
    const bool shown = native ? picture == Picture::gif || picture == Picture::jpeg || picture == Picture::png
                              : picture != Picture::png && picture != Picture::other;
    if (shown)
        return;
    const std::string is = toUtf8(path) + " holds " + pictureName(picture);
    // The fix for a PNG under the launcher's own window also offers the native splash, because PNG
    // is one of the runtime library's formats.
    if (native)
        session.addAt(Severity::error, session.definition(section::display, key::splashScreen), splash.origin,
                      is + ", which the runtime's splash library does not read (GIF, JPEG and PNG): it shows no "
                           "splash screen",
                      "save the picture as GIF, JPEG or PNG");
    else
        session.addAt(Severity::error, session.definition(section::display, key::splashScreen), splash.origin,
                      is + ", which the launcher's own splash window does not read (BMP, GIF, JPEG, icons, Windows "
                           "metafiles): it shows an empty, invisible splash window",
                      picture == Picture::png ? "save the picture as BMP, GIF or JPEG, or set Preffer Native Splash "
                                                "Screen=Yes in [Display] to have the runtime's splash show it"
                                              : "save the picture as BMP, GIF or JPEG");
}

} // namespace

// Checks that need only the text run first. Checks that look for files run after the folder test,
// because they need the launcher's folder to resolve names.
void checkFiles(CheckSession& session) {
    const CheckSession::Value jrePath = session.value(section::javaRuntimeEnvironment, key::jrePath);
    // A relative runtime folder is warned about only when Override WorkingDir is not yes. A rooted
    // path, by the launcher's style, gives no finding.
    if (!jrePath.text.empty() && !isRootedPath(jrePath.text, session.launcherStyle()) &&
        !isYes(session.value(section::application, key::overrideWorkingDir).text))
        session.addAt(Severity::warning, session.definition(section::javaRuntimeEnvironment, key::jrePath),
                      jrePath.origin,
                      "a relative folder is taken from the current directory, which is wherever the user started the "
                      "application",
                      "write an absolute folder, or set Override WorkingDir=Yes in [Application] to take it from the "
                      "launcher's folder");
    // Both drive-relative checks run before folderKnown is tested, so they report even when no
    // folder is known.
    checkNotDriveRelative(session, section::display, key::splashScreen, "shows no splash screen");
    checkNotDriveRelative(session, section::application, key::pairProduct,
                          "refuses to start it and ends with -1 when a 64-bit runtime is to be handed over");
    if (!session.folderKnown())
        return;
    const CheckSession::Value splash = session.value(section::display, key::splashScreen);
    if (!splash.text.empty()) {
        // Names are resolved beside the launcher executable, in the launcher's path style, the way
        // the fix texts tell the user to write them.
        const WideString launcherPath =
            besideLauncher(splash.text, session.launcherExecutablePath(), session.launcherStyle());
        const std::optional<WideString> path = session.localPath(launcherPath);
        const std::optional<WideString> found = session.existingFile(launcherPath);
        // path stays empty for a name this machine cannot reach. That case gives no finding, while
        // a reachable path with no file is an error.
        if (path && !found)
            session.addAt(Severity::error, session.definition(section::display, key::splashScreen), splash.origin,
                          "no picture at " + toUtf8(*path) + ": the launcher shows an empty, invisible splash window",
                          "ship the picture there, or correct the path (relative to the launcher's folder)");
        // The format is checked only for a file that was found, using the path existingFile
        // returned.
        if (found)
            checkSplashFormat(session, splash, *found);
    }
    const CheckSession::Value pair = session.value(section::application, key::pairProduct);
    if (!pair.text.empty()) {
        const WideString launcherPath =
            besideLauncher(pair.text, session.launcherExecutablePath(), session.launcherStyle());
        const std::optional<WideString> path = session.localPath(launcherPath);
        // The pair product gets the same existence test but only a warning, and no check of its
        // contents.
        if (path && !session.existingFile(launcherPath))
            session.addAt(Severity::warning, session.definition(section::application, key::pairProduct), pair.origin,
                          "no file at " + toUtf8(*path) + ": a 64-bit runtime cannot be handed over",
                          "ship the 64-bit launcher there, or correct the path");
    }
}

} // namespace vesk::pack
