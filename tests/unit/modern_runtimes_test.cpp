/*
 * Checks the search for modern Java runtimes. It covers versions taken from registry key names and
 * from a runtime's release file, the merging of a runtime found under several keys, and JAVA_HOME
 * as a candidate. The host has no registry, so the whole search is run only through JAVA_HOME. A
 * temporary folder serves as the runtime, and the variable is saved before each test and restored
 * after it.
 */
#include "runtime/modern_runtimes.h"
#include "shared/launch_context.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk {
namespace {

// Writes a version as its four dotted numbers, or "none" when absent, so expectations compare as
// text.
std::string numbersOf(const std::optional<JavaVersion>& version) {
    if (!version)
        return "none";
    const auto& n = version->numbers;
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

TEST(ModernRuntimesTest, KeyNamesGiveVersionsWithJava8InItsClassicForm) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"17.0.2.8", "17.0.2.8"},
        {u"17", "17.0.0.0"},
        {u"21.0.1+12", "21.0.1.12"},
        {u"8.0.312.7", "1.8.0.312"},
        {u"8", "1.8.0.0"},
        {u"1.8", "1.8.0.0"},
        {u"1.8.0_312", "1.8.0.312"},
        {u"11.0.13.8", "11.0.13.8"},
        {u"zulu-17", "none"},
        {u"jdk-17", "none"},
        {u"", "none"},
        {u"99999999999", "none"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(numbersOf(keyNameVersion(name)), expected) << toUtf8(name);
}

// Only the quoted JAVA_VERSION value counts, with LF or CRLF line ends; JAVA_VERSION_DATE and
// JAVA_RUNTIME_VERSION do not, and an empty value or file gives none. The Openj9 variant sets
// openJ9.
TEST(ModernRuntimesTest, ReleaseFilesGiveTheVersionAndTheVm) {
    struct Case {
        const char* text;
        const char* version;
        bool openJ9;
    };
    const Case cases[] = {
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"17.0.2\"\nJVM_VARIANT=\"Hotspot\"\n", "17.0.2.0", false},
        {"JAVA_VERSION=\"1.8.0_312\"\r\nJVM_VARIANT=\"Openj9\"\r\n", "1.8.0.312", true},
        {"JAVA_VERSION=\"21\"", "21.0.0.0", false},
        {"JAVA_VERSION_DATE=\"2022-01-18\"\nJAVA_RUNTIME_VERSION=\"17.0.2+8\"\n", "none", false},
        {"JAVA_VERSION=\"\"\n", "none", false},
        {"", "none", false},
    };
    for (const Case& c : cases) {
        testing::TempFolder runtime;
        runtime.write("release", c.text);
        // The folder is passed ending in a separator.
        const ReleaseInfo info = readReleaseFile(fromUtf8(runtime.path().string()) + u"/");
        EXPECT_EQ(numbersOf(info.version), c.version) << c.text;
        EXPECT_EQ(info.openJ9, c.openJ9) << c.text;
    }
    testing::TempFolder withoutRelease;
    EXPECT_EQ(numbersOf(readReleaseFile(fromUtf8(withoutRelease.path().string()) + u"/").version), "none");
}

TEST(ModernRuntimesTest, ARuntimeUnderSeveralKeysIsOneCandidateWithItsHighestVersion) {
    CandidateList list = {RuntimeCandidate{JavaVersion(u"17.0.2"), u"/opt/classic/", false, true}};
    const std::size_t first = list.size();
    addDistinctCandidate(list, first, {JavaVersion(u"17"), u"/opt/jdk17/", true, false});
    addDistinctCandidate(list, first, {JavaVersion(u"17.0.2.8"), u"/opt/jdk17/", true, true});
    addDistinctCandidate(list, first, {JavaVersion(u"17.0.2"), u"/opt/jdk17/", true, false});
    addDistinctCandidate(list, first, {JavaVersion(u"11"), u"/opt/jdk11/", true, false});
    // A classic entry before `first` is not merged with.
    addDistinctCandidate(list, first, {JavaVersion(u"17.0.2"), u"/opt/classic/", false, false});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].homeFolder, u"/opt/jdk17/");
    EXPECT_EQ(numbersOf(list[1].version), "17.0.2.8");
    EXPECT_TRUE(list[1].preferred);
    EXPECT_EQ(list[2].homeFolder, u"/opt/jdk11/");
    EXPECT_EQ(list[3].homeFolder, u"/opt/classic/");
}

// The host has no registry, so JAVA_HOME is what the host can show of the search.
class JavaHomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("JAVA_HOME");
        if (old)
            saved_ = old;
        // Whether JAVA_HOME was set is kept apart from its value, so TearDown can unset it rather
        // than leave an empty string.
        hadValue_ = old != nullptr;
    }
    void TearDown() override {
        if (hadValue_)
            setenv("JAVA_HOME", saved_.c_str(), 1);
        else
            unsetenv("JAVA_HOME");
    }

  private:
    std::string saved_;
    bool hadValue_ = false;
};

TEST_F(JavaHomeTest, JavaHomeIsACandidateOnlyWhenAskedForAndUsable) {
    testing::TempFolder runtime;
    runtime.write("lib/server/libjvm.so", "");
    runtime.write("release", "JAVA_VERSION=\"17.0.9\"\n");
    testing::TempFolder noVersion;
    noVersion.write("lib/server/libjvm.so", "");
    testing::TempFolder noLibrary;
    noLibrary.write("release", "JAVA_VERSION=\"17.0.9\"\n");

    struct Case {
        std::string home;
        bool accept;
        const char* minimum;
        const char* jvmSourceKind; // "jdk" accepts only Development Kits, "" both
        const char* found;
    };
    const std::string good = runtime.path().string();
    // Only `runtime` has both a release file and libjvm.so under lib/server; every other case
    // lacks one condition or the request and yields no candidate.
    const Case cases[] = {
        {good, false, "", "", "none"},
        {good, true, "", "", "17.0.9.0"},
        {good + "/", true, "", "", "17.0.9.0"},
        {good, true, "18", "", "none"},                    // below the minimum
        {good, true, "", "jdk", "none"},                   // no compiler: a JRE
        {noVersion.path().string(), true, "", "", "none"}, // no release file
        {noLibrary.path().string(), true, "", "", "none"}, // no JVM library
        {"", true, "", "", "none"},
    };
    for (const Case& c : cases) {
        setenv("JAVA_HOME", c.home.c_str(), 1);
        LaunchContext context;
        RuntimeFilter filter;
        filter.acceptJavaHome = c.accept;
        filter.acceptJdk = true;
        filter.acceptJre = std::string(c.jvmSourceKind) != "jdk";
        filter.favorKind = std::string(c.jvmSourceKind) != "jdk";
        // An empty minimum fails to parse and so leaves all zeros, the open lower bound.
        filter.minVersion.parse(fromUtf8(c.minimum), 0);
        // "any" holds no digits, so parse fails and zeros the numbers; the next line then sets the
        // all-65535 open upper bound explicitly.
        filter.maxVersion.parse(u"any", 65535);
        filter.maxVersion.numbers = {65535, 65535, 65535, 65535};
        context.runtimeFilter.set(filter);
        CandidateList list;
        findModernRuntimes(context, platform::RegistryView::standard, list);
        EXPECT_EQ(list.empty() ? "none" : numbersOf(list.front().version), std::string(c.found)) << c.home;
        if (!list.empty()) {
            // The home folder comes back with exactly one trailing slash, whether or not JAVA_HOME
            // ended in one.
            EXPECT_EQ(list.front().homeFolder, fromUtf8(good) + u"/");
            EXPECT_TRUE(list.front().hasServerVm);
        }
    }
}

} // namespace
} // namespace vesk
