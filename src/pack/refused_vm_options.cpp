#include "pack/refused_vm_options.h"

#include "jvm/vm_parameters.h"

#include <algorithm>

namespace vesk::pack {

namespace {

// How HotSpot reads an option of the table.
enum class Form {
    flag,     // -XX:+Name, -XX:-Name or -XX:Name=value: a removed flag is an unrecognised option
    exact,    // the option itself, unrecognised once removed
    prefix,   // an option that begins so, refused in the VM's own words
    property, // -Dname=value with a value: refused in the VM's own words
};

struct RemovedOption {
    Form form;
    const char16_t* name; // the flag's name, or the option or its beginning
    int ignoredFrom;      // the first release that warns and ignores it; 0: none
    int refusedFrom;      // the first release that refuses it; 0: none refuses it yet
    const char* fix;
    const char* words = nullptr; // what the VM says, for the forms it words itself
};

constexpr const char* permFix =
    "remove it: class metadata lives outside the heap since Java 8 (-XX:MaxMetaspaceSize bounds it)";
constexpr const char* cmsFix = "remove it: the CMS collector is gone since Java 14 (G1, the default since Java 9, "
                               "takes its place without an option)";
constexpr const char* incrementalFix = "remove it: incremental CMS is gone since Java 9";
constexpr const char* gcLogFix = "remove it, or log with -Xlog:gc* (Java 9 and later)";
constexpr const char* plainFix = "remove it";

// From the flags tables of HotSpot's src/hotspot/share/runtime/arguments.cpp (before Java 10:
// hotspot/src/share/vm/runtime/arguments.cpp), in the OpenJDK repositories: obsolete_jvm_flags
// (obsoleted_in, accept_until) at jdk8-b120; special_jvm_flags (deprecated_in, obsolete_in,
// expired_in) at jdk-9+181, jdk-10+46, jdk-11+28 and jdk-12-ga to jdk-16-ga; in openjdk/jdk17u-dev
// (850e529a) and openjdk/jdk19 (41f4bb6f), the tables of Java 17 and 19. A flag is ignored with
// "Ignoring option ...; support was removed in ..." from its obsolete version, and unrecognised from
// the version its entry expires or leaves the table (PermSize stayed obsolete until the table of
// Java 17 dropped it). Flags removed without an entry are unrecognised at once: the GC logging and
// incremental CMS flags, absent from hotspot/src of jdk-9+181 (JEP 271, JEP 214). -Xincgc,
// -Xnoincgc, -Xbootclasspath/p: and the two -D properties are read by the option parser of the
// same file: jdk8-b120 takes them, jdk-9+181 refuses them (JEP 214, JEP 220, JEP 261), as it
// refuses ParNew beside any old collector but CMS (its GC consistency check).
constexpr RemovedOption removedOptions[] = {
    // The permanent generation (JEP 122).
    {Form::flag, u"PermSize", 8, 17, permFix},
    {Form::flag, u"MaxPermSize", 8, 17, permFix},
    {Form::flag, u"CMSPermGenPrecleaningEnabled", 8, 9, permFix},
    {Form::flag, u"CMSInitiatingPermOccupancyFraction", 8, 9, permFix},
    {Form::flag, u"CMSTriggerPermRatio", 8, 9, permFix},
    {Form::flag, u"UseCompressedStrings", 7, 8, plainFix},
    {Form::flag, u"UseSplitVerifier", 8, 9, plainFix},
    {Form::flag, u"UseStringCache", 8, 9, plainFix},
    // Incremental CMS and the collector pairs removed in Java 9 (JEP 214).
    {Form::exact, u"-Xincgc", 0, 9, incrementalFix},
    {Form::exact, u"-Xnoincgc", 0, 9, incrementalFix},
    {Form::flag, u"CMSIncrementalMode", 0, 9, incrementalFix},
    {Form::flag, u"CMSIncrementalPacing", 0, 9, incrementalFix},
    {Form::flag, u"CMSIncrementalDutyCycle", 0, 9, incrementalFix},
    {Form::flag, u"CMSIncrementalDutyCycleMin", 0, 9, incrementalFix},
    {Form::flag, u"CMSIncrementalOffset", 0, 9, incrementalFix},
    {Form::flag, u"UseParNewGC", 0, 10,
     "remove it: ParNew was the young collector of CMS, which is gone since Java 14"},
    {Form::flag, u"ParallelCMSThreads", 0, 10, "write -XX:ConcGCThreads, or remove it"},
    // GC logging before unified logging (JEP 271).
    {Form::flag, u"PrintGCDateStamps", 0, 9, gcLogFix},
    {Form::flag, u"PrintGCTimeStamps", 0, 9, gcLogFix},
    {Form::flag, u"PrintGCApplicationStoppedTime", 0, 9, gcLogFix},
    {Form::flag, u"PrintGCApplicationConcurrentTime", 0, 9, gcLogFix},
    {Form::flag, u"PrintGCCause", 0, 9, gcLogFix},
    {Form::flag, u"PrintTenuringDistribution", 0, 9, gcLogFix},
    {Form::flag, u"PrintHeapAtGC", 0, 9, gcLogFix},
    {Form::flag, u"PrintAdaptiveSizePolicy", 0, 9, gcLogFix},
    {Form::flag, u"UseGCLogFileRotation", 0, 9, gcLogFix},
    {Form::flag, u"NumberOfGCLogFiles", 0, 9, gcLogFix},
    {Form::flag, u"GCLogFileSize", 0, 9, gcLogFix},
    // The modular runtime (JEP 220, JEP 261).
    {Form::prefix, u"-Xbootclasspath/p:", 0, 9, "patch a module with --patch-module (Java 9 and later), or remove it",
     "-Xbootclasspath/p is no longer a supported option."},
    {Form::property, u"-Djava.endorsed.dirs=", 0, 9,
     "put the jars on the class path, or upgrade a module with --upgrade-module-path"},
    {Form::property, u"-Djava.ext.dirs=", 0, 9, "put the jars on the class path"},
    {Form::flag, u"UseFastAccessorMethods", 9, 10, plainFix},
    {Form::flag, u"UseFastEmptyMethods", 9, 10, plainFix},
    {Form::flag, u"AggressiveOpts", 12, 13, plainFix},
    // The CMS collector (JEP 363) and its flags that tuned configurations set.
    {Form::flag, u"UseConcMarkSweepGC", 14, 15, cmsFix},
    {Form::flag, u"UseCMSInitiatingOccupancyOnly", 14, 15, cmsFix},
    {Form::flag, u"CMSInitiatingOccupancyFraction", 14, 15, cmsFix},
    {Form::flag, u"CMSClassUnloadingEnabled", 14, 15, cmsFix},
    {Form::flag, u"CMSParallelRemarkEnabled", 14, 15, cmsFix},
    {Form::flag, u"CMSParallelInitialMarkEnabled", 14, 15, cmsFix},
    {Form::flag, u"CMSScavengeBeforeRemark", 14, 15, cmsFix},
    {Form::flag, u"CMSConcurrentMTEnabled", 14, 15, cmsFix},
    {Form::flag, u"CMSMaxAbortablePrecleanTime", 14, 15, cmsFix},
    {Form::flag, u"CMSIncrementalSafetyFactor", 14, 15, cmsFix},
    {Form::flag, u"UseParallelOldGC", 15, 16,
     "write -XX:+UseParallelGC, which collects the old generation in parallel as well"},
    // Biased locking (JEP 374).
    {Form::flag, u"UseBiasedLocking", 18, 19, "remove it: biased locking is gone since Java 18"},
    {Form::flag, u"BiasedLockingStartupDelay", 18, 19, "remove it: biased locking is gone since Java 18"},
};

// ParNew served CMS alone: Java 9 refuses it beside any other old collector.
constexpr int parNewAloneRefusedFrom = 9;

JavaVersion release(int feature) {
    JavaVersion version;
    version.numbers =
        feature <= 8 ? std::array<std::int32_t, 4>{1, feature, 0, 0} : std::array<std::int32_t, 4>{feature, 0, 0, 0};
    return version;
}

std::string releaseText(int feature) { return "Java " + std::to_string(feature); }

// The flag an -XX: option names, and what the VM echoes of it (the option without -XX: and +/-).
struct FlagOption {
    WideView name;
    WideView echoed;
};

std::optional<FlagOption> flagOf(WideView option) {
    if (!option.starts_with(u"-XX:"))
        return std::nullopt;
    option.remove_prefix(4);
    if (!option.empty() && (option.front() == u'+' || option.front() == u'-'))
        option.remove_prefix(1);
    return FlagOption{option.substr(0, option.find(u'=')), option};
}

bool matches(const RemovedOption& entry, WideView option) {
    switch (entry.form) {
    case Form::flag: {
        const std::optional<FlagOption> flag = flagOf(option);
        return flag && flag->name == entry.name;
    }
    case Form::exact:
        return option == entry.name;
    case Form::prefix:
        return option.starts_with(entry.name);
    case Form::property:
        return option.starts_with(entry.name) && option.size() > WideView(entry.name).size();
    }
    return false;
}

std::string refusalWords(const RemovedOption& entry, const WideString& option) {
    switch (entry.form) {
    case Form::flag:
        return "Unrecognized VM option '" + toUtf8(flagOf(option)->echoed) + "'";
    case Form::exact:
        return "Unrecognized option: " + toUtf8(option);
    case Form::prefix:
        return entry.words;
    case Form::property:
        return toUtf8(option) + " is not supported";
    }
    return {};
}

// The last of -XX:+IgnoreUnrecognizedVMOptions and -XX:-IgnoreUnrecognizedVMOptions decides.
bool ignoresUnrecognized(const std::vector<WideString>& options) {
    bool ignores = false;
    for (const WideString& option : options) {
        if (option == u"-XX:+IgnoreUnrecognizedVMOptions")
            ignores = true;
        else if (option == u"-XX:-IgnoreUnrecognizedVMOptions")
            ignores = false;
    }
    return ignores;
}

std::optional<OptionProblem> problemOf(const RemovedOption& entry, const WideString& option,
                                       const AdmittedRuntimes& admitted, int refusedFrom, bool ignoresUnknown,
                                       const std::string& words) {
    int ignoredFrom = entry.ignoredFrom;
    // The VM then passes over an option it does not know without a word; it still refuses those it
    // words itself.
    if (ignoresUnknown && (entry.form == Form::flag || entry.form == Form::exact) && refusedFrom != 0) {
        if (ignoredFrom == 0)
            ignoredFrom = refusedFrom;
        refusedFrom = 0;
    }
    const bool someRefuse = refusedFrom != 0 && JavaVersion::compare(admitted.highest, release(refusedFrom)) >= 0;
    const bool allRefuse = someRefuse && JavaVersion::compare(admitted.lowest, release(refusedFrom)) >= 0;
    const bool someIgnore = ignoredFrom != 0 && JavaVersion::compare(admitted.highest, release(ignoredFrom)) >= 0 &&
                            (refusedFrom == 0 || JavaVersion::compare(admitted.lowest, release(refusedFrom)) < 0);
    if (!someRefuse && !someIgnore)
        return std::nullopt;
    std::string ignoring;
    if (someIgnore) {
        if (refusedFrom == 0)
            ignoring = releaseText(ignoredFrom) + " and later ignore it";
        else if (refusedFrom - 1 == ignoredFrom)
            ignoring = releaseText(ignoredFrom) + " ignores it";
        else
            ignoring = releaseText(ignoredFrom) + " to " + std::to_string(refusedFrom - 1) + " ignore it";
    }
    if (!someRefuse)
        return OptionProblem{Severity::warning, option,
                             ignoring + " with a warning: it has no effect on them, and " + admitted.description,
                             entry.fix};
    const std::string refusing = releaseText(refusedFrom) + " and later refuse it (\"" + words + "\")";
    if (allRefuse)
        return OptionProblem{Severity::error, option,
                             refusing + ", and " + admitted.description + ": the VM does not start", entry.fix};
    return OptionProblem{Severity::warning, option,
                         refusing + ": the VM does not start on them, and " + admitted.description +
                             (someIgnore ? "; " + ignoring + " with a warning" : ""),
                         entry.fix};
}

} // namespace

std::optional<AdmittedRuntimes> admittedRuntimes(const RuntimeFieldSettings& settings) {
    AdmittedRuntimes admitted;
    if (!settings.fixedRuntime.empty()) {
        // The table is HotSpot's; OpenJ9 reads options by rules of its own.
        if (settings.fixedOpenJ9)
            return std::nullopt;
        if (settings.fixedVersion) {
            admitted.lowest = admitted.highest = *settings.fixedVersion;
            admitted.description = "the runtime it takes (" + settings.fixedRuntime + ") is Java " +
                                   toUtf8(JavaVersion::toText(*settings.fixedVersion));
        } else {
            admitted.highest.numbers = {65535, 65535, 65535, 65535};
            admitted.description =
                "the version of the runtime it takes (" + settings.fixedRuntime + ") is not known here";
        }
        return admitted;
    }
    if (settings.linux && !settings.useJavaHome)
        return std::nullopt;
    // The bounds as the search reads them.
    if (settings.maximumVersion == u"any")
        admitted.highest.numbers = {65535, 65535, 65535, 65535};
    else
        admitted.highest.parse(settings.maximumVersion, 65535);
    if (JavaVersion::isAny(admitted.highest) && admitted.highest.numbers[0] == 0)
        return std::nullopt;
    if (settings.minimumVersion != u"any")
        admitted.lowest.parse(settings.minimumVersion, 0);
    std::string upper = settings.maximumVersion == u"any" ? "" : toUtf8(settings.maximumVersion);
    std::string note;
    // The classic registry keys hold nothing newer than Java 8.
    JavaVersion newestClassic;
    newestClassic.numbers = {1, 8, 65535, 65535};
    const bool classicOnly = !settings.linux && !settings.modernRuntimeSearch && !settings.useJavaHome;
    if (classicOnly && JavaVersion::compare(admitted.highest, newestClassic) > 0) {
        admitted.highest = newestClassic;
        upper = "1.8";
        note = " (the classic registry keys hold nothing newer)";
    }
    if (JavaVersion::compare(admitted.lowest, admitted.highest) > 0)
        return std::nullopt;
    const std::string lower = JavaVersion::isAny(admitted.lowest) ? "" : toUtf8(settings.minimumVersion);
    std::string field = "every Java version";
    if (!lower.empty() && lower == upper)
        field = "only Java " + lower;
    else if (!lower.empty() && !upper.empty())
        field = "Java " + lower + " to " + upper;
    else if (!lower.empty())
        field = "Java " + lower + " and later";
    else if (!upper.empty())
        field = "Java " + upper + " and older";
    admitted.description = "the configuration admits " + field + note;
    return admitted;
}

std::vector<OptionProblem> refusedVmOptions(const WideString& text, const AdmittedRuntimes& admitted) {
    const StringList options = splitVmParameters(text);
    const bool ignoresUnknown = ignoresUnrecognized(options);
    const bool withCms = std::find(options.begin(), options.end(), u"-XX:+UseConcMarkSweepGC") != options.end();
    std::vector<OptionProblem> problems;
    for (const WideString& option : options) {
        for (const RemovedOption& entry : removedOptions) {
            if (!matches(entry, option))
                continue;
            int refusedFrom = entry.refusedFrom;
            std::string words = refusalWords(entry, option);
            // Ignoring unknown options does not pass over that refusal; it then holds for Java 9 alone,
            // which the table cannot say, and the unrecognised flag of Java 10 on is what is reported.
            if (WideView(entry.name) == u"UseParNewGC" && option == u"-XX:+UseParNewGC" && !withCms &&
                !ignoresUnknown) {
                refusedFrom = parNewAloneRefusedFrom;
                // Java 10 on no longer knows the flag: the words are of the oldest release admitted.
                if (JavaVersion::compare(admitted.lowest, release(entry.refusedFrom)) < 0)
                    words = "It is not possible to combine the ParNew young collector with any collector other "
                            "than CMS.";
            }
            if (std::optional<OptionProblem> problem =
                    problemOf(entry, option, admitted, refusedFrom, ignoresUnknown, words))
                problems.push_back(std::move(*problem));
            break;
        }
    }
    return problems;
}

} // namespace vesk::pack
