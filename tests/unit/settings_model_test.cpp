/*
 * Checks readLaunchSettingsFrom, which reads an INI file into the product, runtimeFilter and
 * application parts of a LaunchContext, given the INI path and the launcher's path. Before each
 * test the fixture points APPDATA at an appdata folder inside its temporary folder, and afterwards
 * it restores or unsets that variable. This way the per-user copy of the INI is looked for there.
 * The read helper writes the INI as app/run.ini and names the launcher app/run beside it, so the
 * launcher's folder and name are known.
 */
#include "config/settings_model.h"
#include "shared/launch_context.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk {
namespace {

class SettingsModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old value is kept so TearDown can put it back; setenv with 1 replaces any current
        // value.
        if (const char* old = std::getenv("APPDATA"))
            savedAppData_ = old;
        setenv("APPDATA", (folder_.path() / "appdata").c_str(), 1);
    }
    void TearDown() override {
        if (savedAppData_)
            setenv("APPDATA", savedAppData_->c_str(), 1);
        else
            unsetenv("APPDATA");
    }

    // Reads the settings of a launcher at <folder>/app/run with the given INI text.
    bool read(LaunchContext& context, const std::string& ini) {
        const auto iniPath = folder_.write("app/run.ini", ini);
        return readLaunchSettingsFrom(context, fromUtf8(iniPath.string()),
                                      fromUtf8((folder_.path() / "app" / "run").string()));
    }

    testing::TempFolder folder_;
    // Empty when APPDATA was unset before the test, so TearDown unsets it again.
    std::optional<std::string> savedAppData_;
};

TEST_F(SettingsModelTest, ReadsEveryLaunchKeyWithItsComparison) {
    LaunchContext context;
    ASSERT_TRUE(read(context, "[Product Information]\r\n"
                              "Product Name=Acme\r\nProduct Code={P}\r\nUpgrade Code={U}\r\n"
                              "[Java Runtime Environment]\r\n"
                              "Minimum Version=1.5\r\nMaximum Version=1.6\r\n"
                              "Preferred versions=1.5;;1.6;\r\n"
                              "JVM Type=favor_server\r\nJVM Source=only_JRE\r\nVM Provider=IBM\r\n"
                              "Main Class=com.example.App\r\n"
                              "System Path=C:\\bin\r\nLibrary Path=lib;native\r\n"
                              "[Application]\r\n"
                              "Application Type=Service\r\n"
                              "Failure Check=YES\r\nOverride WorkingDir=yes\r\n"
                              "Pair Product=run64.exe\r\nPair Return Code=No\r\n"));
    EXPECT_EQ(context.product->name, u"Acme");
    EXPECT_EQ(context.product->code, u"{P}");
    EXPECT_EQ(context.product->upgradeCode, u"{U}");
    EXPECT_EQ(context.runtimeFilter->minVersion.numbers, (std::array<std::int32_t, 4>{1, 5, 0, 0}));
    // Maximum 1.6 fills its missing parts with 65535 and keeps count 2, while Minimum 1.5 fills
    // them with 0.
    EXPECT_EQ(context.runtimeFilter->maxVersion.numbers, (std::array<std::int32_t, 4>{1, 6, 65535, 65535}));
    EXPECT_EQ(context.runtimeFilter->maxVersion.count, 2);
    // From 1.5;;1.6; the empty middle entry is kept and the trailing one is dropped.
    EXPECT_EQ(context.runtimeFilter->preferredVersions, (StringList{u"1.5", u"", u"1.6"}));
    EXPECT_EQ(context.runtimeFilter->vmType, VmType::favorServer);
    EXPECT_FALSE(context.runtimeFilter->acceptJdk);
    EXPECT_TRUE(context.runtimeFilter->acceptJre);
    EXPECT_FALSE(context.runtimeFilter->favorKind);
    // VM Provider IBM allows and favours IBM only, and JVM Source only_JRE accepts the JRE without
    // favouring a kind.
    EXPECT_TRUE(context.runtimeFilter->allowIbm && context.runtimeFilter->favorIbm);
    EXPECT_FALSE(context.runtimeFilter->allowJavaSoft);
    // The dots of the main class become slashes.
    EXPECT_EQ(context.application->mainClass, u"com/example/App");
    EXPECT_EQ(context.application->systemPath, u"C:\\bin");
    EXPECT_EQ(context.application->libraryPath, u"lib;native");
    EXPECT_FALSE(context.application->isService); // "service" is compared exactly
    // YES and yes both turn these on, while No turns Pair Return Code off.
    EXPECT_TRUE(context.application->failureCheck);
    EXPECT_TRUE(context.application->overrideWorkingDir);
    // Taken from the launcher's folder, never from the current directory.
    EXPECT_EQ(context.application->pairProduct, fromUtf8((folder_.path() / "app" / "run64.exe").string()));
    EXPECT_FALSE(context.application->pairReturnCode);
}

TEST_F(SettingsModelTest, TheModernSearchesAreOffUnlessAskedForWithYes) {
    struct Case {
        const char* lines;
        bool modern;
        bool javaHome;
    };
    // Each search is on only for yes, in any case; true and 1 leave it off, as does a missing
    // line.
    const Case cases[] = {
        {"", false, false},
        {"Modern Runtime Search=yes\r\nUse JAVA_HOME=YES\r\n", true, true},
        {"Modern Runtime Search=Yes\r\n", true, false},
        {"Use JAVA_HOME=Yes\r\n", false, true},
        {"Modern Runtime Search=true\r\nUse JAVA_HOME=1\r\n", false, false},
    };
    for (const Case& c : cases) {
        LaunchContext context;
        ASSERT_TRUE(read(context, std::string("[Java Runtime Environment]\r\nMain Class=App\r\n") + c.lines));
        EXPECT_EQ(context.runtimeFilter->searchModernRuntimes, c.modern) << c.lines;
        EXPECT_EQ(context.runtimeFilter->acceptJavaHome, c.javaHome) << c.lines;
    }
}

TEST_F(SettingsModelTest, VersionBoundsAndVmTypes) {
    struct Case {
        const char* minimum;
        const char* maximum;
        const char* jvmType;
        std::array<std::int32_t, 4> min, max;
        std::int32_t minCount, maxCount;
        VmType vmType;
    };
    // Only lower-case any gives the full range, 0 to 65535 in every part, with count 4. ANY, none
    // and an empty text give zero numbers and count 0. A maximum of 1.7.0 fills just the fourth
    // part with 65535 and counts 3. JVM Type is matched exactly, so Server and favor_Server give
    // any.
    const Case cases[] = {
        {"any", "any", "server", {0, 0, 0, 0}, {65535, 65535, 65535, 65535}, 4, 4, VmType::server},
        {"", "", "Server", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, VmType::any},
        {"ANY", "none", "favor_Server", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, VmType::any},
        {"1.6.0_22", "1.7.0", "", {1, 6, 0, 22}, {1, 7, 0, 65535}, 4, 3, VmType::any},
    };
    for (const Case& c : cases) {
        LaunchContext context;
        ASSERT_TRUE(read(context, std::string("[Java Runtime Environment]\r\nMain Class=M\r\nMinimum Version=") +
                                      c.minimum + "\r\nMaximum Version=" + c.maximum + "\r\nJVM Type=" + c.jvmType +
                                      "\r\n"));
        EXPECT_EQ(context.runtimeFilter->minVersion.numbers, c.min) << c.minimum;
        EXPECT_EQ(context.runtimeFilter->minVersion.count, c.minCount) << c.minimum;
        EXPECT_EQ(context.runtimeFilter->maxVersion.numbers, c.max) << c.maximum;
        EXPECT_EQ(context.runtimeFilter->maxVersion.count, c.maxCount) << c.maximum;
        EXPECT_EQ(context.runtimeFilter->vmType, c.vmType) << c.jvmType;
    }
}

TEST_F(SettingsModelTest, JrePathComesFromTheExistingPerUserCopyUnlessTheLauncherIsAService) {
    // The product name Acme: Viewer appears without its colon as the folder name. The product code
    // forms the next level, and the launcher name is the file name.
    const std::string perUser = "appdata/Acme Viewer/{P}/run.ini";
    const std::string product = "[Product Information]\r\nProduct Name=Acme: Viewer\r\nProduct Code={P}\r\n"
                                "[Java Runtime Environment]\r\nMain Class=M\r\nJRE Path=C:\\beside\\\r\n";
    struct Case {
        const char* application;
        const char* perUserContent; // nullptr: no per-user copy
        const char16_t* expected;
    };
    // The copy's JRE Path wins over the product INI's even when the copy has none, which gives an
    // empty path. Application Type service ignores the copy.
    const Case cases[] = {
        {"", nullptr, u"C:\\beside\\"},
        {"", "[Java Runtime Environment]\r\nJRE Path=C:\\chosen\\\r\n", u"C:\\chosen\\"},
        {"", "[Java Runtime Environment]\r\n", u""},
        {"service", "[Java Runtime Environment]\r\nJRE Path=C:\\chosen\\\r\n", u"C:\\beside\\"},
    };
    for (const Case& c : cases) {
        // Removed for each case so that a copy written for one case is not read in the next.
        std::filesystem::remove_all(folder_.path() / "appdata");
        if (c.perUserContent)
            folder_.write(perUser, c.perUserContent);
        LaunchContext context;
        ASSERT_TRUE(read(context, product + "[Application]\r\nApplication Type=" + c.application + "\r\n"));
        EXPECT_EQ(context.application->jrePath, c.expected) << (c.perUserContent ? c.perUserContent : "no copy");
    }
}

TEST_F(SettingsModelTest, AMissingMainClassIsReportedAndFailsTheRead) {
    // An empty Main Class, or one given only under Application, fails the read.
    for (const char* ini : {"[Java Runtime Environment]\r\nMain Class=\r\n", "[Application]\r\nMain Class=x.Y\r\n"}) {
        LaunchContext context;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(read(context, ini));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Main class was not specified in INI file.\n");
        EXPECT_EQ(context.application->mainClass, u"");
    }
}

} // namespace
} // namespace vesk
