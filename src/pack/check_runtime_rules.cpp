// The runtime search: whether it can find anything at all, and what the runtime it finds can do.
#include "config/settings_model.h"
#include "config/settings_table.h"
#include "core/java_version.h"
#include "pack/check_session.h"
#include "platform/files.h"
#include "platform/module.h"
#include "runtime/modern_runtimes.h"

namespace vesk::pack {

namespace {

// The private runtime's folder as the launcher finds it (its own folder, then jre), with the
// launcher's separator at its end; none without one.
std::optional<WideString> privateRuntimeFolder(const CheckSession& session) {
    const RuntimeLayout& layout = session.launcherLayout();
    const WideString folder = session.input().applicationFolder + separatorOf(session.launcherStyle());
    for (const WideString& candidate : {folder, folder + layout.privateRuntimeFolder}) {
        if (session.existingFile(candidate + layout.marker))
            return candidate;
    }
    return std::nullopt;
}

// A jre folder built for the other system, as jlink makes it when the target's modules are not
// on its module path: the launcher passes it over without a word.
void checkOtherSystemRuntime(CheckSession& session) {
    const bool linux = session.input().launcher == LauncherKind::linux;
    const WideString marker = linux ? u"jre/bin/java.dll" : u"jre\\lib\\libjava.so";
    const std::optional<WideString> path =
        session.existingFile(session.input().applicationFolder + separatorOf(session.launcherStyle()) + marker);
    if (!path)
        return;
    // The finding is the folder's: no setting names it.
    const WideString folder = path->substr(0, path->size() - (marker.size() - 3));
    session.add(Severity::warning, toUtf8(folder), 0, {}, {},
                linux ? "it holds a runtime for Windows (bin/java.dll): the Linux launcher passes it over"
                      : "it holds a runtime for Linux (lib/libjava.so): a Windows launcher passes it over",
                linux ? "link the runtime with the Linux JDK's own jlink and modules"
                      : "link the runtime from a Windows JDK's jmods (jlink --module-path <windows JDK>/jmods)");
}

// A private runtime built for the other Windows machine: the launcher takes it and fails to
// load its JVM library ("errno = 193"), with or without a Pair Product.
void checkPrivateRuntimeMachine(CheckSession& session, const WideString& runtimeFolder) {
    const bool for32Bit = session.input().launcher == LauncherKind::windows32;
    if (!for32Bit && session.input().launcher != LauncherKind::windows64)
        return;
    // The Pair Product takes over a 64-bit runtime found in the registry or named by JRE Path;
    // the private runtime the launcher loads itself.
    const bool pair = !session.value(section::application, key::pairProduct).text.empty();
    for (const char16_t* library : windowsRuntimeLayout.libraries) {
        const std::optional<WideString> path = session.existingFile(runtimeFolder + library);
        if (!path)
            continue;
        const std::uint16_t machine = platform::imageMachine(*path);
        const bool foreign = for32Bit ? platform::isX86_64Machine(machine) : platform::isI386Machine(machine);
        if (foreign)
            session.addAt(
                Severity::error, session.definition(section::javaRuntimeEnvironment, key::jrePath), SettingOrigin::none,
                "the private runtime's " + toUtf8(*path) + " is built for " + (for32Bit ? "x86-64" : "i686 (32-bit)") +
                    ", which the " + (for32Bit ? "32-bit" : "64-bit") +
                    " launcher cannot load: the launch stops with \"Failed to load Java VM library\" "
                    "(errno = 193)" +
                    (pair ? std::string(" (the Pair Product is never started for the private runtime)") : ""),
                for32Bit ? "build the executable from the 64-bit launcher (vesk64.exe), or ship a 32-bit "
                           "runtime"
                         : "build the executable from the 32-bit launcher (vesk.exe), or ship a 64-bit "
                           "runtime");
        return; // the first library found is the one the launcher loads
    }
}

// Bounds that cross admit no installed runtime. Where the search is not what finds the runtime
// today (a JRE Path, a private runtime) the launch works, until that runtime is gone: a warning.
void warnCrossedBounds(CheckSession& session, const std::string& today) {
    const CheckSession::Value maximum = session.value(section::javaRuntimeEnvironment, key::maximumVersion);
    const CheckSession::Value minimum = session.value(section::javaRuntimeEnvironment, key::minimumVersion);
    if (maximum.text.empty() || minimum.text.empty() || maximum.text == u"any" || minimum.text == u"any" ||
        !isVersionBound(maximum.text) || !isVersionBound(minimum.text) ||
        JavaVersion::compare(lowerVersionBound(minimum.text), upperVersionBound(maximum.text)) <= 0)
        return;
    session.addAt(Severity::warning, session.definition(section::javaRuntimeEnvironment, key::minimumVersion),
                  minimum.origin,
                  "the Minimum Version lies above the Maximum Version, so no installed runtime is admitted: the "
                  "launch takes " +
                      today + " today, and finds no runtime once it is gone",
                  "correct the two bounds");
}

} // namespace

void checkRuntimeSearch(CheckSession& session) {
    if (!session.value(section::javaRuntimeEnvironment, key::jrePath).text.empty()) {
        warnCrossedBounds(session, "the JRE Path's runtime");
        return;
    }
    // Without the folder, a private runtime may yet be shipped there.
    const bool inFolder = session.folderKnown();
    if (inFolder) {
        if (const std::optional<WideString> runtimeFolder = privateRuntimeFolder(session)) {
            checkPrivateRuntimeMachine(session, *runtimeFolder);
            warnCrossedBounds(session, "the private runtime");
            return;
        }
        checkOtherSystemRuntime(session);
    }
    const Severity severity = inFolder ? Severity::error : Severity::warning;
    const char* where = session.input().launcher == LauncherKind::linux ? "jre/lib/libjava.so" : "jre\\bin\\java.dll";
    const std::string none = inFolder ? "no runtime can be found: no JRE Path, no private runtime beside the "
                                        "launcher (" +
                                            std::string(where) + ")"
                                      : "no runtime can be found unless a private runtime is shipped beside "
                                        "the launcher (" +
                                            std::string(where) + "): no JRE Path";
    const CheckSession::Value useJavaHome = session.value(section::javaRuntimeEnvironment, key::useJavaHome);
    const CheckSession::Value modern = session.value(section::javaRuntimeEnvironment, key::modernRuntimeSearch);
    const CheckSession::Value maximum = session.value(section::javaRuntimeEnvironment, key::maximumVersion);
    const CheckSession::Value minimum = session.value(section::javaRuntimeEnvironment, key::minimumVersion);
    const bool linux = session.input().launcher == LauncherKind::linux;
    if (linux && !isYes(useJavaHome.text)) {
        session.addAt(severity, session.definition(section::javaRuntimeEnvironment, key::jrePath), SettingOrigin::none,
                      none + ", and the Linux launcher has no registry to search",
                      "set JRE Path, ship a runtime in jre/, or set Use JAVA_HOME=Yes");
        return;
    }
    // The bounds apply to the registry's runtimes and to JAVA_HOME's alike.
    const JavaVersion upper = upperVersionBound(maximum.text);
    if (JavaVersion::isAny(upper) && upper.numbers[0] == 0) {
        session.addAt(severity, session.definition(section::javaRuntimeEnvironment, key::maximumVersion),
                      maximum.origin,
                      none + ", and " + (maximum.text.empty() ? "an empty Maximum Version" : "this Maximum Version") +
                          " admits no registered runtime, nor the one JAVA_HOME names",
                      // The classic keys hold nothing newer than Java 8: a bound alone would find
                      // none of the runtimes installed today.
                      linux || isYes(modern.text)
                          ? "set Maximum Version=any (or the newest version the application runs on)"
                          : "set Maximum Version=any (or the newest version the application runs on), and Modern "
                            "Runtime Search=Yes, which finds the runtimes installed since Java 9");
        return;
    }
    const JavaVersion lower = lowerVersionBound(minimum.text);
    if (JavaVersion::compare(lower, upper) > 0) {
        session.addAt(severity, session.definition(section::javaRuntimeEnvironment, key::minimumVersion),
                      minimum.origin, none + ", and the Minimum Version lies above the Maximum Version",
                      "correct the two bounds");
        return;
    }
    // The classic keys hold runtimes up to Java 8; every later one is registered elsewhere.
    const JavaVersion newestClassic = upperVersionBound(u"1.8");
    if (!linux && JavaVersion::compare(lower, newestClassic) > 0 && !isYes(modern.text) && !isYes(useJavaHome.text))
        session.addAt(severity, session.definition(section::javaRuntimeEnvironment, key::modernRuntimeSearch),
                      SettingOrigin::none,
                      none + ", and Minimum Version " + toUtf8(minimum.text) +
                          " excludes every runtime of the classic registry keys (Java 8 and older)",
                      "set Modern Runtime Search=Yes, or ship a private runtime in jre\\");
}

// "Class Data Sharing" where every runtime the launch can take is older than Java 13, which
// keeps no archive of an application's classes: the JRE Path's or the private runtime's
// version from its release file, else the Maximum Version the search admits.
void checkClassDataSharing(CheckSession& session) {
    const CheckSession::Value sharing = session.value(section::javaRuntimeEnvironment, key::classDataSharing);
    if (!isYes(sharing.text))
        return;
    const WideString jrePath = session.value(section::javaRuntimeEnvironment, key::jrePath).text;
    std::optional<WideString> runtimeFolder;
    if (!jrePath.empty()) {
        if (!isFullPath(jrePath, session.launcherStyle()))
            return;
        runtimeFolder = session.localPath(jrePath + separatorOf(session.launcherStyle()));
        if (!runtimeFolder)
            return;
    } else if (session.folderKnown()) {
        if (const std::optional<WideString> privateFolder = privateRuntimeFolder(session))
            if (!(runtimeFolder = session.existingFile(*privateFolder)))
                return;
    }
    JavaVersion newest;
    std::string which;
    if (runtimeFolder) {
        const std::optional<JavaVersion> version = readReleaseFile(*runtimeFolder).version;
        if (!version)
            return;
        newest = *version;
        which = "the runtime it takes is Java " + toUtf8(JavaVersion::toText(newest));
    } else {
        const CheckSession::Value maximum = session.value(section::javaRuntimeEnvironment, key::maximumVersion);
        newest = upperVersionBound(maximum.text);
        if (maximum.text == u"any" || newest.count == 0) // no bound, or not a version
            return;
        which = "its Maximum Version " + toUtf8(maximum.text) + " admits no runtime newer than Java 12";
    }
    JavaVersion first;
    first.parse(u"13", 0);
    if (JavaVersion::compare(newest, first) >= 0)
        return;
    session.addAt(Severity::warning, session.definition(section::javaRuntimeEnvironment, key::classDataSharing),
                  sharing.origin,
                  which + ", and Java 12 and older keep no archive of an application's classes: the launcher adds "
                          "nothing for it",
                  "remove Class Data Sharing, or admit Java 13 or later");
}

RuntimeFieldSettings runtimeField(const CheckSession& session) {
    RuntimeFieldSettings field;
    field.minimumVersion = session.value(section::javaRuntimeEnvironment, key::minimumVersion).text;
    field.maximumVersion = session.value(section::javaRuntimeEnvironment, key::maximumVersion).text;
    field.modernRuntimeSearch = isYes(session.value(section::javaRuntimeEnvironment, key::modernRuntimeSearch).text);
    field.useJavaHome = isYes(session.value(section::javaRuntimeEnvironment, key::useJavaHome).text);
    field.linux = session.input().launcher == LauncherKind::linux;
    const WideString jrePath = session.value(section::javaRuntimeEnvironment, key::jrePath).text;
    std::optional<WideString> folder;
    if (!jrePath.empty()) {
        field.fixedRuntime = "JRE Path's runtime";
        if (isFullPath(jrePath, session.launcherStyle()))
            folder = session.localPath(jrePath + separatorOf(session.launcherStyle()));
    } else if (const std::optional<WideString> privateFolder =
                   session.folderKnown() ? privateRuntimeFolder(session) : std::nullopt) {
        field.fixedRuntime = "the private runtime";
        folder = session.localPath(*privateFolder);
    }
    if (folder) {
        const ReleaseInfo release = readReleaseFile(*folder);
        field.fixedVersion = release.version;
        field.fixedOpenJ9 = release.openJ9;
    }
    return field;
}

} // namespace vesk::pack
