// The table of settings: every setting the launch reads is declared there, and the parsers the
// launcher and vesk-pack check share read values as the launcher does.
#include "config/settings_model.h"
#include "config/settings_table.h"
#include "jvm/vm_options_assembly.h"
#include "recording_trace.h"
#include "shared/launch_context.h"
#include "shared/trace.h"
#include "splash/splash_screen.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace vesk {
namespace {

// Every setting a launch reads, from the launch settings through the splash to the option
// assembly, names a section and key of the table, from the source the table gives it, and the
// table names nothing the launch does not read.
TEST(SettingsTable, NamesWhatTheLaunchReads) {
    testing::TempFolder folder;
    const auto jar = folder.write("app/a.jar", "");
    const auto ini = folder.write(
        "app/run.ini", "[Java Runtime Environment]\nMain Class=a.B\n[Class Path]\nClass Path=" + jar.string() + "\n");
    LaunchContext context;
    std::set<std::pair<WideString, WideString>> read;
    {
        testing::RecordingTrace trace;
        ASSERT_TRUE(readLaunchSettingsFrom(context, fromUtf8(ini.string()),
                                           fromUtf8((folder.path() / "app" / "run").string())));
        ASSERT_TRUE(readSplashSettings(context));
        ASSERT_TRUE(assembleJvmOptions(context));
        for (const WideString& line : trace.lines) {
            if (line.rfind(u"setting [", 0) != 0)
                continue;
            const std::size_t close = line.find(u"] ");
            const std::size_t end = line.find(u" (", close);
            const WideString section = line.substr(9, close - 9);
            WideString key = line.substr(close + 2, end - close - 2);
            key = key.substr(0, key.find(u" = "));
            const SettingDefinition* setting = findSetting(section, key);
            ASSERT_NE(setting, nullptr) << toUtf8(line);
            const bool fromIniOnly =
                line.find(u"(from the INI file)") != WideString::npos || line.find(u"(not set)") != WideString::npos;
            if (setting->source == SettingSource::iniOnly) {
                EXPECT_TRUE(fromIniOnly) << toUtf8(line);
            }
            read.insert({section, key});
        }
    }
    for (const SettingDefinition& setting : settingsTable())
        EXPECT_EQ(read.count({setting.section, setting.key}), 1u) << toUtf8(setting.key);
}

TEST(SettingsTable, ChoicesCompareAsTheLauncherDoes) {
    const SettingDefinition* single = findSetting(section::application, key::singleInstance);
    const SettingDefinition* provider = findSetting(section::javaRuntimeEnvironment, key::vmProvider);
    ASSERT_TRUE(single && provider);
    EXPECT_TRUE(isAcceptedChoice(*single, u"yes"));
    EXPECT_FALSE(isAcceptedChoice(*single, u"Yes"));
    EXPECT_TRUE(isAcceptedChoice(*provider, u"IBM"));
    EXPECT_FALSE(isAcceptedChoice(*provider, u"oracle"));
    EXPECT_EQ(findSettingNoCase(u"display", u"SPLASH SCREEN"), findSetting(section::display, key::splashScreen));
    EXPECT_EQ(findSetting(u"display", u"Splash Screen"), nullptr);
}

TEST(SettingsTable, VersionBoundsReadAsTheLauncherReadsThem) {
    struct Case {
        const char16_t* text;
        std::array<std::int32_t, 4> lower;
        std::array<std::int32_t, 4> upper;
        bool valid;
    };
    const Case cases[] = {
        {u"any", {0, 0, 0, 0}, {65535, 65535, 65535, 65535}, true},
        {u"17", {17, 0, 0, 0}, {17, 65535, 65535, 65535}, true},
        {u"1.8.0_40", {1, 8, 0, 40}, {1, 8, 0, 40}, true},
        {u"", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {u"Any", {0, 0, 0, 0}, {0, 0, 0, 0}, false}, // only "any" in lower case means no bound
        {u"latest", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setting::minimumVersion.parse(c.text).numbers, c.lower) << toUtf8(c.text);
        EXPECT_EQ(setting::maximumVersion.parse(c.text).numbers, c.upper) << toUtf8(c.text);
        EXPECT_EQ(isVersionBound(c.text), c.valid) << toUtf8(c.text);
    }
}

} // namespace
} // namespace vesk
