/*
 * Finds Java runtimes named by the registry keys of several vendor families and by JAVA_HOME, and
 * adds those that pass the launch context's filter to a candidate list. findModernRuntimes drives
 * one ModernSearch for a registry view. searchFamily walks each family's version subkeys, consider
 * reads the folder value, and add checks kind, vendor, JVM library, architecture and version
 * bounds before the runtime joins the list. The version comes from the key name when the family
 * allows it, or else from the runtime's release file. Candidates with the same folder are merged,
 * keeping the higher version and either preference.
 */
#include "runtime/modern_runtimes.h"

#include "core/path_style.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/module.h"
#include "runtime/runtime_folder.h"
#include "runtime/runtime_provider.h"
#include "runtime/runtime_search.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// How a family's version keys are laid out.
enum class Layout {
    versionKey,  // <key>\<version> holds the folder value
    vmInstaller, // <key>\<version>\<vm>\MSI holds it; vm "hotspot" or "openj9"
};

// Where a family's kind comes from.
enum class KindFrom { developmentKit, runtimeEnvironment, keyName };

struct ModernFamily {
    // Ends in a backslash, so a subkey name is appended directly to form the version key's path.
    const char16_t* path;
    KindFrom kind;
    Layout layout;
    const char16_t* folderValue;
    // Zulu and Liberica names such as zulu-17 or jdk-17 do not start with a digit, so
    // keyNameVersion would reject them in any case.
    bool versionFromName; // else from the runtime's "release" file
};

constexpr KindFrom jdk = KindFrom::developmentKit;
constexpr KindFrom jre = KindFrom::runtimeEnvironment;

// In the order they are searched, each in the machine's hive and then in the user's.
constexpr ModernFamily modernFamilies[] = {
    {u"Software\\JavaSoft\\JDK\\", jdk, Layout::versionKey, u"JavaHome", true},
    {u"Software\\JavaSoft\\JRE\\", jre, Layout::versionKey, u"JavaHome", true},
    {u"Software\\Eclipse Adoptium\\JDK\\", jdk, Layout::vmInstaller, u"Path", true},
    {u"Software\\Eclipse Adoptium\\JRE\\", jre, Layout::vmInstaller, u"Path", true},
    {u"Software\\Eclipse Foundation\\JDK\\", jdk, Layout::vmInstaller, u"Path", true},
    {u"Software\\Eclipse Foundation\\JRE\\", jre, Layout::vmInstaller, u"Path", true},
    {u"Software\\AdoptOpenJDK\\JDK\\", jdk, Layout::vmInstaller, u"Path", true},
    {u"Software\\AdoptOpenJDK\\JRE\\", jre, Layout::vmInstaller, u"Path", true},
    {u"Software\\Semeru\\JDK\\", jdk, Layout::vmInstaller, u"Path", true},
    {u"Software\\Semeru\\JRE\\", jre, Layout::vmInstaller, u"Path", true},
    {u"Software\\Microsoft\\JDK\\", jdk, Layout::vmInstaller, u"Path", true},
    {u"Software\\Microsoft\\JRE\\", jre, Layout::vmInstaller, u"Path", true},
    {u"Software\\Azul Systems\\Zulu\\", KindFrom::keyName, Layout::versionKey, u"InstallationPath", false},
    {u"Software\\Azul Systems\\Zulu 32-bit\\", KindFrom::keyName, Layout::versionKey, u"InstallationPath", false},
    {u"Software\\BellSoft\\Liberica\\", KindFrom::keyName, Layout::versionKey, u"InstallationPath", false},
    {u"Software\\SapMachine\\JDK\\", jdk, Layout::versionKey, u"JavaHome", true},
    {u"Software\\SapMachine\\JRE\\", jre, Layout::versionKey, u"JavaHome", true},
};

// The machine hive is searched before the user hive, so when a folder is listed in both, the
// machine's sighting is the one kept and the later one merges into it.
constexpr RegistryRoot hives[] = {RegistryRoot::localMachine, RegistryRoot::currentUser};

// A release file is a few hundred bytes; more than this is not one.
constexpr std::size_t releaseFileLimit = 64 * 1024;

// Lowers only ASCII letters, and only in its own copy of text, so part must already be in lower
// case.
bool containsNoCase(WideString text, WideView part) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text.find(part) != WideString::npos;
}

// Zulu names its keys zulu-17 and zulu-17-jre, Liberica jdk-17 and jre-17.
RuntimeKind kindOf(KindFrom from, const WideString& name) {
    switch (from) {
    case KindFrom::developmentKit:
        return RuntimeKind::developmentKit;
    case KindFrom::runtimeEnvironment:
        return RuntimeKind::runtimeEnvironment;
    case KindFrom::keyName:
        break;
    }
    // zulu-17-jre contains "jre" and counts as a runtime environment, while zulu-17 and jdk-17
    // count as development kits.
    return containsNoCase(name, u"jre") ? RuntimeKind::runtimeEnvironment : RuntimeKind::developmentKit;
}

// Both bounds are inclusive; runtimeFilter must be set, since every check in this search
// dereferences it.
bool withinBounds(const LaunchContext& context, const JavaVersion& version) {
    return JavaVersion::compare(version, context.runtimeFilter->maxVersion) <= 0 &&
           JavaVersion::compare(version, context.runtimeFilter->minVersion) >= 0;
}

// One runtime folder as a registry entry or JAVA_HOME gives it. `version` is the key name's, if any.
struct Sighting {
    WideString origin; // the registry key or variable that named the folder, for the trace
    WideString folder;
    RuntimeKind kind;
    RuntimeVendor vendor;
    std::optional<JavaVersion> version;
};

class ModernSearch {
  public:
    ModernSearch(const LaunchContext& context, RegistryView view, CandidateList& candidates)
        : context_(context), view_(view), candidates_(candidates), first_(candidates.size()) {}

    void searchFamily(RegistryRoot hive, const ModernFamily& family) {
        const RegistryKey familyKey = openLauncherKey(context_, hive, family.path, view_);
        trace::line({u"registry ", hiveName(hive), family.path, u" (", registryViewName(view_), u"): ",
                     familyKey ? u"searched" : u"no such key"});
        if (!familyKey)
            return;
        for (const WideString& name : familyKey.subkeyNames()) {
            const RuntimeKind kind = kindOf(family.kind, name);
            // A name that keyNameVersion cannot read gives no version, and add then falls back to
            // the release file.
            std::optional<JavaVersion> version = family.versionFromName ? keyNameVersion(name) : std::nullopt;
            const WideString versionPath = family.path + name;
            // In this layout the folder value sits on the version key itself, and the vendor is
            // always javaSoft.
            if (family.layout == Layout::versionKey) {
                consider(hive, versionPath, family.folderValue, kind, RuntimeVendor::javaSoft, version);
                continue;
            }
            const RegistryKey versionKey = openLauncherKey(context_, hive, versionPath, view_);
            for (const WideString& vm : versionKey.subkeyNames()) {
                // Each VM's installer writes its own key; the folder is a value of its MSI subkey.
                const bool openJ9 = platform::compareNoCase(vm, u"openj9") == 0;
                if (!openJ9 && platform::compareNoCase(vm, u"hotspot") != 0) {
                    trace::line({u"  candidate ", hiveName(hive), versionPath, u"\\", vm,
                                 u": passed over: neither a hotspot nor an openj9 key"});
                    continue;
                }
                // For Software\Eclipse Adoptium\JDK\<version>\hotspot, the folder is read from the
                // Path value of hotspot\MSI.
                consider(hive, versionPath + u"\\" + vm + u"\\MSI", family.folderValue, kind,
                         openJ9 ? RuntimeVendor::ibm : RuntimeVendor::javaSoft, version);
            }
        }
    }

    void considerJavaHome() {
        const WideString text = platform::environmentVariable(u"JAVA_HOME");
        if (text.empty()) {
            trace::line({u"JAVA_HOME: not set"});
            return;
        }
        const PathStyle style = launcherPathStyle(context_);
        // The trailing separator lets bin\javac.exe and the release file name be appended
        // directly.
        const WideString folder = withTrailingSeparator(text, style);
        // A compiler in bin marks a development kit; without one, JAVA_HOME counts as a runtime
        // environment.
        const bool hasCompiler =
            platform::fileExists(folder + (style == PathStyle::windows ? u"bin\\javac.exe" : u"bin/javac"));
        const ReleaseInfo release = readReleaseFile(folder);
        // Only JAVA_HOME asks for the architecture check. If the release file gives no version,
        // add reads the file once more and then passes the folder over.
        add({u"JAVA_HOME", folder, hasCompiler ? RuntimeKind::developmentKit : RuntimeKind::runtimeEnvironment,
             release.openJ9 ? RuntimeVendor::ibm : RuntimeVendor::javaSoft, release.version},
            true);
    }

  private:
    void consider(RegistryRoot hive, const WideString& keyPath, const char16_t* valueName, RuntimeKind kind,
                  RuntimeVendor vendor, const std::optional<JavaVersion>& version) {
        WideString origin = hiveName(hive) + keyPath;
        // The filter is checked before any key is opened, so an excluded kind or vendor costs no
        // registry reads. add checks it again because JAVA_HOME reaches add without passing
        // through here.
        if (!isSearched(*context_.runtimeFilter, kind, vendor)) {
            passOver(origin, notSearchedReason(*context_.runtimeFilter, kind, vendor));
            return;
        }
        const RegistryKey key = openLauncherKey(context_, hive, keyPath, view_);
        const auto data = key.valueData(valueName);
        // A missing value and one that reads as empty text are both passed over with the same
        // reason.
        const WideString folder = data ? javaHomeText(*data) : WideString();
        if (folder.empty()) {
            passOver(origin, u"no " + WideString(valueName) + u" value");
            return;
        }
        add({std::move(origin), withTrailingSeparator(folder, launcherPathStyle(context_)), kind, vendor, version},
            false);
    }

    static WideString hiveName(RegistryRoot hive) { return hive == RegistryRoot::currentUser ? u"HKCU\\" : u"HKLM\\"; }

    static void passOver(const WideString& origin, WideView reason) {
        trace::line({u"  candidate ", origin, u": passed over: ", reason});
    }

    // A runtime whose folder, library or version is missing, or whose version lies outside the
    // bounds, is passed over.
    void add(Sighting sighting, bool checkArchitecture) {
        if (!isSearched(*context_.runtimeFilter, sighting.kind, sighting.vendor)) {
            passOver(sighting.origin, notSearchedReason(*context_.runtimeFilter, sighting.kind, sighting.vendor));
            return;
        }
        const RuntimeLayout& layout = launcherRuntimeLayout(context_);
        const JvmLibrary library = findJvmLibrary(sighting.folder, context_.runtimeFilter->vmType, layout);
        if (library.path.empty()) {
            // Without tracing, noJvmLibraryReason is never called, so an untraced search does none
            // of the work of building that reason.
            if (trace::enabled())
                passOver(sighting.origin, noJvmLibraryReason(sighting.folder, context_.runtimeFilter->vmType, layout));
            return;
        }
        // JAVA_HOME belongs to no registry view: the default view takes it when the launcher can
        // load its library, the 64-bit view (for the pair product) when it cannot.
        if (checkArchitecture && isForeignToLauncher(context_, library.path) != (view_ == RegistryView::wide64)) {
            passOver(sighting.origin, view_ == RegistryView::wide64
                                          ? u"the launcher loads its JVM library itself (not one for the 64-bit view)"
                                          : u"its JVM library is built for another machine than the launcher");
            return;
        }
        // Families with versionFromName false, and key names that did not parse, get their version
        // here.
        if (!sighting.version)
            sighting.version = readReleaseFile(sighting.folder).version;
        if (!sighting.version) {
            passOver(sighting.origin, u"no version: the key name has none and the release file gives no JAVA_VERSION");
            return;
        }
        if (!withinBounds(context_, *sighting.version)) {
            if (trace::enabled())
                passOver(sighting.origin, u"version " + JavaVersion::toText(*sighting.version) +
                                              u" outside the Minimum and Maximum Version");
            return;
        }
        const bool preferred = isPreferred(*context_.runtimeFilter, sighting.kind, sighting.vendor);
        traceCandidate(sighting.origin, *sighting.version, sighting.folder, library.serverVm, preferred);
        // A false result means this search already listed the folder; that entry has taken the
        // higher version and the preference.
        if (!addDistinctCandidate(candidates_, first_,
                                  RuntimeCandidate{*sighting.version, sighting.folder, library.serverVm, preferred},
                                  launcherPathStyle(context_)))
            trace::line(
                {u"  candidate ", sighting.origin, u": the same folder as an earlier candidate, merged with it"});
    }

    const LaunchContext& context_;
    RegistryView view_; // the search's view: the default one, or the 64-bit one for the pair product
    CandidateList& candidates_;
    // Because merging starts here, a folder found by an earlier search of another view stays a
    // separate candidate.
    std::size_t first_; // where this search's candidates begin
};

bool sameFolder(const WideString& a, const WideString& b, PathStyle style) {
    return style == PathStyle::windows ? platform::compareNoCase(a, b) == 0 : a == b;
}

// Trailing carriage returns are stripped as well, which removes the \r left by CRLF line endings
// once the text is split at \n.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view unquoted(std::string_view value) {
    value = trimmed(value);
    // Quotes are removed only as a pair at both ends; a lone quote stays part of the value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// Today's installers write Java 8 as 8.0.<update>.<build>; the classic keys, and the bounds
// written for them, use 1.8.0_<update>.
JavaVersion withClassicJava8Form(JavaVersion version) {
    if (version.numbers[0] >= 2 && version.numbers[0] <= 8)
        version.numbers = {1, version.numbers[0], version.numbers[1], version.numbers[2]};
    return version;
}

} // namespace

std::optional<JavaVersion> keyNameVersion(const WideString& name) {
    // Only names that begin with a digit are read, so zulu-17 and jdk-17 give no version here.
    if (name.empty() || name.front() < u'0' || name.front() > u'9')
        return std::nullopt;
    JavaVersion version;
    if (!version.parse(name, 0))
        return std::nullopt;
    return withClassicJava8Form(version);
}

ReleaseInfo parseReleaseText(std::string_view text) {
    ReleaseInfo info;
    while (!text.empty()) {
        // When no newline is left, end is npos and substr takes the rest, so a last line without a
        // newline is still read.
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        // A line without '=' is skipped.
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, equals));
        const WideString value = fromUtf8(unquoted(line.substr(equals + 1)));
        if (name == "JAVA_VERSION") {
            // A later JAVA_VERSION line replaces an earlier one. The value goes through the same
            // parsing as key names, so Java 8 values also take the 1.8 form.
            info.version = keyNameVersion(value);
        } else if (name == "JVM_VARIANT") {
            // The match ignores case, so JVM_VARIANT="OpenJ9" sets openJ9.
            info.openJ9 = containsNoCase(value, u"openj9");
        }
    }
    return info;
}

ReleaseInfo readReleaseFile(const WideString& folder) {
    // At most releaseFileLimit bytes are read, and a file that cannot be read gives a ReleaseInfo
    // with no version.
    const auto text = platform::readFileStart(folder + u"release", releaseFileLimit);
    return text ? parseReleaseText(*text) : ReleaseInfo{};
}

bool addDistinctCandidate(CandidateList& candidates, std::size_t first, RuntimeCandidate candidate, PathStyle style) {
    for (std::size_t i = first; i < candidates.size(); ++i) {
        RuntimeCandidate& listed = candidates[i];
        if (!sameFolder(listed.homeFolder, candidate.homeFolder, style))
            continue;
        if (JavaVersion::compare(candidate.version, listed.version) > 0)
            listed.version = candidate.version;
        // The merged entry keeps its own folder text; only its version and preference can change.
        listed.preferred = listed.preferred || candidate.preferred;
        return false;
    }
    candidates.push_back(std::move(candidate));
    return true;
}

void findModernRuntimes(const LaunchContext& context, RegistryView view, CandidateList& candidates) {
    ModernSearch search(context, view, candidates);
    // Families are taken in table order, each in both hives, so the candidates' order follows
    // modernFamilies.
    if (context.runtimeFilter->searchModernRuntimes)
        for (const ModernFamily& family : modernFamilies)
            for (RegistryRoot hive : hives)
                search.searchFamily(hive, family);
    else
        trace::line({u"today's runtime families: not searched (Modern Runtime Search is not Yes)"});
    // JAVA_HOME comes after the registry, so a folder that the registry already named merges into
    // that earlier candidate.
    if (context.runtimeFilter->acceptJavaHome)
        search.considerJavaHome();
    else
        trace::line({u"JAVA_HOME: not considered (Use JAVA_HOME is not Yes)"});
}

} // namespace vesk
