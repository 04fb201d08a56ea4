/*
 * Checks ErrorReporter's numbered message table and its printf-style formatting: known ids give
 * fixed texts, unused ids give an empty string, and formatMessage fills %s and %d, turns %% into
 * %, and cuts its result at 1024 characters.
 */
#include "shared/error_reporter.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ErrorReporterTest, LoadsNumberedMessagesAndNothingForGaps) {
    EXPECT_EQ(ErrorReporter::loadMessage(msgMainClassMissing), u"Main class was not specified in INI file.");
    EXPECT_EQ(ErrorReporter::loadMessage(msgRuntimeNotFound),
              u"The Java Runtime Environment (JRE) was not found. Please  download and install a JRE (%s) from:");
    // Ids without a message return an empty string rather than failing.
    for (std::uint32_t gap : {0u, 201u, 204u, 205u, 223u, 224u, 231u})
        EXPECT_EQ(ErrorReporter::loadMessage(gap), u"") << gap;
}

TEST(ErrorReporterTest, FormatsTheCommonCombinations) {
    auto text = [](std::uint32_t id) { return ErrorReporter::loadMessage(id); };
    struct Case {
        WideString actual;
        const char16_t* expected;
    };
    const Case cases[] = {
        {ErrorReporter::formatMessage(text(msgWindowsException), text(msgModulePathFailed), 5),
         u"Windows exception: failed to get the module path (errno = 5).\n"},
        {ErrorReporter::formatMessage(text(msgJniException), text(msgCreateVmFailed), text(msgReasonMemory)),
         u"JNI exception: failed to create the Java VM\nReason: not enough memory.\n"},
        {ErrorReporter::formatMessage(text(msgJniException), text(msgCreateVmFailed), WideString()),
         u"JNI exception: failed to create the Java VM\nReason: .\n"},
        {ErrorReporter::formatMessage(text(msgJvmLibraryLoadFailed), u"C:\\j\\jvm.dll", -193),
         u"Failed to load Java VM library: C:\\j\\jvm.dll (errno = -193).\n"},
        {ErrorReporter::formatMessage(text(msgMainClassNotFound), u"com/example/\u00c4pp"),
         u"Could not find the main class com/example/\u00c4pp.\n"},
        {ErrorReporter::formatMessage(u"100%% %d", 7), u"100% 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(ErrorReporterTest, CutsAFormattedMessageAt1024Characters) {
    const WideString longPath(2000, u'x');
    const WideString formatted =
        ErrorReporter::formatMessage(ErrorReporter::loadMessage(msgJvmLibraryLoadFailed), longPath, 126);
    EXPECT_EQ(formatted.size(), 1024u);
    // The 32-character prefix plus 2000 characters overflows, so the cut keeps the prefix and 992
    // characters of the path and drops the errno part entirely.
    EXPECT_EQ(formatted, (u"Failed to load Java VM library: " + longPath).substr(0, 1024));

    const WideString fits(1024 - 5, u'y');
    // 1019 characters, a dot and four digits make exactly 1024, which is kept whole.
    EXPECT_EQ(ErrorReporter::formatMessage(u"%s.%d", fits, 1234), fits + u".1234");
}

} // namespace
} // namespace vesk
