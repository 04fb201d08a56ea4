/*
 * Checks the message shown when no runtime fits. It is built from the version bounds, the JVM type
 * and the download page, as the settings model reads them from an INI file written into a
 * temporary folder.
 */
#include "config/settings_model.h"
#include "runtime/not_found_message.h"
#include "shared/launch_context.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The bounds as the settings model reads them from the INI, so that "any", an empty value and a
// short version reach the message exactly as a launch would hold them.
class NotFoundMessageTest : public ::testing::Test {
  protected:
    // The runtime lines go inside the runtime section after the main class; the launcher is named
    // app/run beside the INI.
    void read(LaunchContext& context, const std::string& runtimeLines) {
        const auto iniPath = folder_.write("app/run.ini", "[Java Runtime Environment]\r\nMain Class=a.B\r\n" +
                                                              runtimeLines + "[Application]\r\n");
        ASSERT_TRUE(readLaunchSettingsFrom(context, fromUtf8(iniPath.string()),
                                           fromUtf8((folder_.path() / "app" / "run").string())));
    }

    testing::TempFolder folder_;
};

constexpr char16_t plain[] =
    u"The Java Runtime Environment (JRE) was not found. Please  download and install a JRE (%) from:";
constexpr char16_t server[] = u"The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              u"with a server JVM (%) from:";

// Puts the requirement in place of the row's first '%'.
WideString filled(const char16_t* row, const char16_t* requirement) {
    WideString text = row;
    text.replace(text.find(u'%'), 1, requirement);
    return text;
}

// Equal full bounds read as one required version, while equal short bounds still read as a range,
// and 1.6.0_22 is shown as 1.6.0.22.
TEST_F(NotFoundMessageTest, NamesTheRequiredVersionFromTheBounds) {
    struct Case {
        const char* lines;
        const char16_t* requirement;
    };
    const Case cases[] = {
        {"", u"latest version"},
        {"Minimum Version=any\r\nMaximum Version=any\r\n", u"latest version"},
        {"Maximum Version=1.6\r\n", u"maximum version 1.6"},
        {"Minimum Version=1.5\r\nMaximum Version=any\r\n", u"minimum version 1.5"},
        {"Minimum Version=1.5\r\nMaximum Version=\r\n", u"minimum version 1.5"}, // empty counts as absent
        {"Minimum Version=1.6\r\nMaximum Version=1.6\r\n", u"version between 1.6 and 1.6"},
        {"Minimum Version=1.6.0.22\r\nMaximum Version=1.6.0.22\r\n", u"version 1.6.0.22 is required"},
        {"Minimum Version=1.6.0_22\r\nMaximum Version=1.8\r\n", u"version between 1.6.0.22 and 1.8"},
        // A one-number upper bound is held with fillers; they are not shown as 65535.
        {"Minimum Version=11\r\nMaximum Version=17\r\n", u"version between 11.0 and 17.0"},
        {"Maximum Version=17.0.65535\r\n", u"maximum version 17.0"},
    };
    for (const Case& c : cases) {
        LaunchContext context;
        read(context, c.lines);
        EXPECT_EQ(describeVersionRequirement(context), c.requirement) << c.lines;
        EXPECT_EQ(composeNotFoundMessage(context), filled(plain, c.requirement)) << c.lines;
    }
}

TEST_F(NotFoundMessageTest, ServerVmTypeAsksForAServerJvm) {
    // Only the exact lowercase "server" selects the server row; "favor_server" and "Server" both
    // get the plain one.
    for (const auto& [type, row] : {std::pair{"server", server}, {"favor_server", plain}, {"Server", plain}}) {
        LaunchContext context;
        read(context, std::string("Minimum Version=1.5\r\nJVM Type=") + type + "\r\n");
        EXPECT_EQ(composeNotFoundMessage(context), filled(row, u"minimum version 1.5")) << type;
    }
}

// Without a Download Page line the default page is returned; with one, its value as written.
TEST_F(NotFoundMessageTest, DownloadPageIsTheConfiguredOneOrTheDefault) {
    LaunchContext unset;
    read(unset, "");
    EXPECT_EQ(downloadPageOf(unset), u"https://adoptium.net/");
    LaunchContext set;
    read(set, "Download Page=https://example.com/java\r\n");
    EXPECT_EQ(downloadPageOf(set), u"https://example.com/java");
}

} // namespace
} // namespace vesk
