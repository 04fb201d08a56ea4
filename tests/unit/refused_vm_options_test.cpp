// Options that later Java releases refuse or ignore, judged against the runtimes a configuration
// admits: the field itself, the verdicts over it, and check's findings for a laid-out folder.
#include "pack/configuration_check.h"
#include "pack/refused_vm_options.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vesk::pack {
namespace {

// Short names for the severities keep the case tables below narrow.
constexpr Severity E = Severity::error;
constexpr Severity W = Severity::warning;

// What widens the search past the classic registry keys, and the Linux launcher, which has none.
constexpr int classic = 0, modern = 1, javaHome = 2, onLinux = 4;

// Builds RuntimeFieldSettings from two bounds and a bit set of widenings. For example, modern |
// onLinux is 5, which sets modernRuntimeSearch and linux but leaves useJavaHome off.
RuntimeFieldSettings search(const char16_t* minimum, const char16_t* maximum, int widening = classic) {
    RuntimeFieldSettings settings;
    settings.minimumVersion = minimum;
    settings.maximumVersion = maximum;
    settings.modernRuntimeSearch = (widening & modern) != 0;
    settings.useJavaHome = (widening & javaHome) != 0;
    settings.linux = (widening & onLinux) != 0;
    return settings;
}

// Builds an AdmittedRuntimes directly, so refusedVmOptions can be tested without going through
// admittedRuntimes. "any" as the highest bound sets all four parts to 65535, the top value the
// expected versions in the first test use.
AdmittedRuntimes field(const char16_t* lowest, const char16_t* highest) {
    AdmittedRuntimes admitted;
    admitted.lowest.parse(lowest, 0);
    if (WideView(highest) == u"any")
        admitted.highest.numbers = {65535, 65535, 65535, 65535};
    else
        admitted.highest.parse(highest, 65535);
    // "the field" shows up inside the expected problem texts below. This shows where the
    // description is spliced into each message.
    admitted.description = "the field";
    return admitted;
}

// Each case gives the settings and either the expected bounds or nullptr when admittedRuntimes
// must return no value. The bounds are written as all four parts of the version.
TEST(AdmittedRuntimes, FollowsTheBoundsTheSearchAndTheRuntimeTakenFirst) {
    struct Case {
        const char* what;
        RuntimeFieldSettings settings;
        const char16_t* lowest; // nullptr: no runtime can be taken
        const char16_t* highest;
        const char* description;
    };
    // A fixed runtime with a known version (17.0.2) admits exactly that version, whatever the
    // bounds.
    RuntimeFieldSettings known = search(u"any", u"any", modern);
    known.fixedRuntime = "the private runtime";
    known.fixedVersion = JavaVersion(u"17.0.2");
    // A fixed runtime with no version admits every version, even though its bounds are 1.8 to 1.8.
    RuntimeFieldSettings unknown = search(u"1.8", u"1.8");
    unknown.fixedRuntime = "JRE Path's runtime";
    // A copy of known with fixedOpenJ9 set, so only that flag tells the two cases apart.
    RuntimeFieldSettings openJ9 = known;
    openJ9.fixedOpenJ9 = true;
    const Case cases[] = {
        {"both bounds, today's keys", search(u"1.8", u"21", modern), u"1.8.0.0", u"21.65535.65535.65535",
         "the configuration admits Java 1.8 to 21"},
        {"JAVA_HOME widens as today's keys do", search(u"17", u"any", javaHome), u"17.0.0.0",
         u"65535.65535.65535.65535", "the configuration admits Java 17 and later"},
        {"the classic keys hold nothing past 8", search(u"any", u"any"), u"0.0.0.0", u"1.8.65535.65535",
         "the configuration admits Java 1.8 and older (the classic registry keys hold nothing newer)"},
        {"one version", search(u"1.8", u"1.8"), u"1.8.0.0", u"1.8.65535.65535",
         "the configuration admits only Java 1.8"},
        {"a lower bound past what the classic keys hold", search(u"11", u"any"), nullptr, nullptr, ""},
        {"an empty Maximum Version admits nothing", search(u"1.8", u"", modern), nullptr, nullptr, ""},
        {"bounds that cross", search(u"17", u"11", modern), nullptr, nullptr, ""},
        {"Linux without JAVA_HOME has nothing to search", search(u"any", u"any", modern | onLinux), nullptr, nullptr,
         ""},
        {"Linux with JAVA_HOME", search(u"any", u"any", javaHome | onLinux), u"0.0.0.0", u"65535.65535.65535.65535",
         "the configuration admits every Java version"},
        {"the runtime taken first, with its version", known, u"17.0.2.0", u"17.0.2.0",
         "the runtime it takes (the private runtime) is Java 17.0.2"},
        {"the runtime taken first, its version unknown: any, whatever the bounds", unknown, u"0.0.0.0",
         u"65535.65535.65535.65535", "the version of the runtime it takes (JRE Path's runtime) is not known here"},
        {"an OpenJ9 runtime keeps rules of its own", openJ9, nullptr, nullptr, ""},
    };
    // An empty optional is expected exactly when the case's lowest is nullptr. Because the ASSERT
    // stops the test on a mismatch, the dereferences below only run on a value that was expected.
    for (const Case& c : cases) {
        const std::optional<AdmittedRuntimes> admitted = admittedRuntimes(c.settings);
        ASSERT_EQ(admitted.has_value(), c.lowest != nullptr) << c.what;
        if (!admitted)
            continue;
        const auto numbers = [](const JavaVersion& version) {
            std::string text;
            for (std::int32_t number : version.numbers)
                text += (text.empty() ? "" : ".") + std::to_string(number);
            return text;
        };
        EXPECT_EQ(numbers(admitted->lowest), toUtf8(c.lowest)) << c.what;
        EXPECT_EQ(numbers(admitted->highest), toUtf8(c.highest)) << c.what;
        // The description is checked as a substring, so a case gives only the fragment it cares
        // about.
        EXPECT_NE(admitted->description.find(c.description), std::string::npos) << c.what << admitted->description;
    }
}

// One expected problem: its severity, the option exactly as reported, and a fragment of its text.
struct Verdict {
    Severity severity;
    const char16_t* option;
    const char* text; // found in the problem
};

// A problem is a warning when only some admitted runtimes refuse or ignore the option, and an
// error when all of them refuse it. With MaxPermSize, the range 1.8 to 21 gives W and the range 17
// to any gives E. Options that no admitted runtime refuses give no problem at all.
TEST(RefusedVmOptions, NamesTheFirstReleaseThatRefusesEachOption) {
    struct Case {
        const char* what;
        const char16_t* options;
        AdmittedRuntimes admitted;
        std::vector<Verdict> expected;
    };
    // -Xmx512m is in every expected list's input but never in its output. It stands for an option
    // that every runtime accepts.
    const char16_t* permAndCms = u"-Xmx512m -XX:MaxPermSize=256m -XX:+UseConcMarkSweepGC";
    // The expected problems follow the order of the options in the string. The quoted
    // endorsed-dirs option is expected without its quotes.
    const Case cases[] = {
        {"some admitted runtimes refuse each",
         permAndCms,
         field(u"1.8", u"21"),
         {{W, u"-XX:MaxPermSize=256m",
           "Java 17 and later refuse it (\"Unrecognized VM option 'MaxPermSize=256m'\"): the VM does not start on "
           "them, and the field; Java 8 to 16 ignore it with a warning"},
          {W, u"-XX:+UseConcMarkSweepGC",
           "Java 15 and later refuse it (\"Unrecognized VM option "
           "'UseConcMarkSweepGC'\"): the VM does not start on them, and the field; "
           "Java 14 ignores it with a warning"}}},
        {"Java 8 ignores the permanent generation and runs CMS",
         permAndCms,
         field(u"1.8", u"1.8"),
         {{W, u"-XX:MaxPermSize=256m", "Java 8 to 16 ignore it with a warning: it has no effect on them"}}},
        {"every admitted runtime refuses both",
         permAndCms,
         field(u"17", u"any"),
         {{E, u"-XX:MaxPermSize=256m", "Java 17 and later refuse it"},
          {E, u"-XX:+UseConcMarkSweepGC",
           "Java 15 and later refuse it (\"Unrecognized VM option "
           "'UseConcMarkSweepGC'\"), and the field: the VM does not start"}}},
        {"runtimes that still take them", permAndCms, field(u"1.6", u"1.7"), {}},
        {"the first release of a range that refuses decides",
         u"-XX:+AggressiveOpts",
         field(u"13", u"13"),
         {{E, u"-XX:+AggressiveOpts", "Java 13 and later refuse it"}}},
        {"a flag is refused whether turned on, off or set",
         u"-XX:-UseSplitVerifier -XX:+UseGCLogFileRotation -XX:GCLogFileSize=10m",
         field(u"9", u"11"),
         {{E, u"-XX:-UseSplitVerifier", "Java 9 and later refuse it (\"Unrecognized VM option 'UseSplitVerifier'\")"},
          {E, u"-XX:+UseGCLogFileRotation", "Java 9 and later refuse it"},
          {E, u"-XX:GCLogFileSize=10m", "(\"Unrecognized VM option 'GCLogFileSize=10m'\")"}}},
        {"ParNew beside any other old collector is refused from Java 9",
         u"-XX:+UseParNewGC",
         field(u"9", u"any"),
         {{E, u"-XX:+UseParNewGC",
           "Java 9 and later refuse it (\"It is not possible to combine the ParNew young "
           "collector with any collector other than CMS.\")"}}},
        {"Java 10 on does not know ParNew at all",
         u"-XX:+UseParNewGC",
         field(u"17", u"17"),
         {{E, u"-XX:+UseParNewGC", "Java 9 and later refuse it (\"Unrecognized VM option 'UseParNewGC'\")"}}},
        {"ParNew with CMS lasts until Java 10",
         u"-XX:+UseConcMarkSweepGC -XX:+UseParNewGC",
         field(u"9", u"13"),
         {{W, u"-XX:+UseParNewGC", "Java 10 and later refuse it (\"Unrecognized VM option 'UseParNewGC'\")"}}},
        {"options the module system ended, in the VM's own words",
         u"-Xincgc -Xbootclasspath/p:patch.jar \"-Djava.endorsed.dirs=C:\\Program Files\\Acme\" -Djava.ext.dirs=",
         field(u"11", u"11"),
         {{E, u"-Xincgc", "Java 9 and later refuse it (\"Unrecognized option: -Xincgc\")"},
          {E, u"-Xbootclasspath/p:patch.jar", "(\"-Xbootclasspath/p is no longer a supported option.\")"},
          {E, u"-Djava.endorsed.dirs=C:\\Program Files\\Acme",
           "(\"-Djava.endorsed.dirs=C:\\Program Files\\Acme is not supported\")"}}},
        {"IgnoreUnrecognizedVMOptions passes over unknown options, not refusals the VM words itself",
         u"-XX:+IgnoreUnrecognizedVMOptions -XX:MaxPermSize=256m -Xincgc -Xbootclasspath/p:patch.jar",
         field(u"17", u"17"),
         {{W, u"-XX:MaxPermSize=256m", "Java 8 and later ignore it with a warning"},
          {W, u"-Xincgc", "Java 9 and later ignore it"},
          {E, u"-Xbootclasspath/p:patch.jar", "Java 9 and later refuse it"}}},
        {"the last IgnoreUnrecognizedVMOptions decides",
         u"-XX:+IgnoreUnrecognizedVMOptions -XX:-IgnoreUnrecognizedVMOptions -XX:PermSize=64m",
         field(u"17", u"17"),
         {{E, u"-XX:PermSize=64m", "Java 17 and later refuse it"}}},
        {"names that only begin like a removed flag",
         u"-XX:MaxPermSizeX=1 -XX:+UseConcMarkSweepGCs -XX:MaxMetaspaceSize=256m -Xincgcx -XX:+useconcmarksweepgc",
         field(u"21", u"21"),
         {}},
    };
    for (const Case& c : cases) {
        const std::vector<OptionProblem> problems = refusedVmOptions(c.options, c.admitted);
        // Lists every problem found, so a failing case shows the whole result and not just the
        // mismatching entry.
        std::string found;
        for (const OptionProblem& problem : problems)
            found += "  " + toUtf8(problem.option) + ": " + problem.problem + "\n";
        // Stops on a count mismatch so that the indexing below stays inside both vectors.
        ASSERT_EQ(problems.size(), c.expected.size()) << c.what << ":\n" << found;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].severity, c.expected[i].severity) << c.what << ":\n" << found;
            EXPECT_EQ(problems[i].option, c.expected[i].option) << c.what;
            EXPECT_NE(problems[i].problem.find(c.expected[i].text), std::string::npos) << c.what << ":\n" << found;
            // Every problem must come with a suggested fix, whatever its severity.
            EXPECT_FALSE(problems[i].fix.empty()) << c.what;
        }
    }
}

// check over a folder: the bounds the INI file gives, or a private runtime's release file.
class RefusedOptionsCheck : public ::testing::Test {
  protected:
    std::vector<std::string> check(const std::string& runtimeSettings, const char* release = nullptr) {
        folder.write("app/acme.ini", "[Product Information]\n"
                                     "Product Name=Acme\n"
                                     "[Java Runtime Environment]\n"
                                     "Main Class=com.acme.Main\n" +
                                         runtimeSettings +
                                         "Virtual Machine Parameters=-XX:MaxPermSize=256m -XX:+UseConcMarkSweepGC\n"
                                         "[Class Path]\n"
                                         "Class Path=\\lib\\*.jar\n");
        // Gives the class path \lib\*.jar a file to match.
        folder.write("app/lib/app.jar", "x");
        // A release text lays out app/jre with java.dll and a release file, so a private runtime's
        // version comes from its JAVA_VERSION line.
        if (release) {
            folder.write("app/jre/bin/java.dll", "x");
            folder.write("app/jre/release", release);
        }
        CheckInput input;
        input.launcher = LauncherKind::windows64;
        input.executableName = "acme.exe";
        input.iniPath = fromUtf8((folder.path() / "app" / "acme.ini").string());
        input.iniName = "acme.ini";
        input.applicationFolder = fromUtf8((folder.path() / "app").string());
        std::vector<std::string> texts;
        // Each finding is turned into the text a user would read, which the tests then search.
        for (const Finding& finding : checkConfiguration(input))
            texts.push_back(findingText(finding));
        return texts;
    }

    // The fixture owns a single folder. Each check call in a test rewrites the same files, which
    // is how on8 replaces the layout of on17.
    testing::TempFolder folder;
};

// With bounds from 1.8 to 21 and the modern search, only some admitted runtimes refuse each
// option, so both findings are warnings.
TEST_F(RefusedOptionsCheck, JudgesTheOptionsByTheRuntimesTheSearchAdmits) {
    const std::vector<std::string> findings =
        check("Minimum Version=1.8\nMaximum Version=21\nModern Runtime Search=Yes\n");
    ASSERT_EQ(findings.size(), 2u) << ::testing::PrintToString(findings);
    EXPECT_EQ(findings[0].rfind("acme.ini:8: warning: [Java Runtime Environment] Virtual Machine Parameters: "
                                "-XX:MaxPermSize=256m: Java 17 and later refuse it",
                                0),
              0u)
        << findings[0];
    EXPECT_NE(findings[0].find("the configuration admits Java 1.8 to 21"), std::string::npos) << findings[0];
    EXPECT_NE(findings[1].find("warning: [Java Runtime Environment] Virtual Machine Parameters: "
                               "-XX:+UseConcMarkSweepGC: Java 15 and later refuse it"),
              std::string::npos)
        << findings[1];
}

// The private runtime is Java 17.0.2. MaxPermSize (refused from 17) and CMS (refused from 15)
// become errors, even though the bounds say 1.8.
TEST_F(RefusedOptionsCheck, JudgesTheOptionsByThePrivateRuntimesVersion) {
    // The bounds do not apply to the private runtime: it is taken before any search.
    const std::vector<std::string> on17 =
        check("Minimum Version=1.8\nMaximum Version=1.8\n", "JAVA_VERSION=\"17.0.2\"\n");
    ASSERT_EQ(on17.size(), 2u) << ::testing::PrintToString(on17);
    EXPECT_NE(on17[0].find("error: [Java Runtime Environment] Virtual Machine Parameters: -XX:MaxPermSize=256m: Java "
                           "17 and later refuse it (\"Unrecognized VM option 'MaxPermSize=256m'\"), and the runtime it "
                           "takes (the private runtime) is Java 17.0.2: the VM does not start"),
              std::string::npos)
        << on17[0];
    // The second finding is the CMS option. Only its severity is checked here.
    EXPECT_NE(on17[1].find("error: "), std::string::npos) << on17[1];

    // On Java 8, MaxPermSize is ignored with a warning and CMS still runs, so exactly one finding
    // is left.
    const std::vector<std::string> on8 = check("", "JAVA_VERSION=\"1.8.0_402\"\n");
    ASSERT_EQ(on8.size(), 1u) << ::testing::PrintToString(on8);
    EXPECT_NE(on8[0].find("warning: [Java Runtime Environment] Virtual Machine Parameters: -XX:MaxPermSize=256m: Java "
                          "8 to 16 ignore it with a warning"),
              std::string::npos)
        << on8[0];
}

} // namespace
} // namespace vesk::pack
