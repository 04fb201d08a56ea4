#include "config/settings_table.h"
#include "splash/owner_hand_over.h"
#include "splash/splash_geometry.h"
#include "splash/splash_screen.h"

#include "shared/launch_context.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk {
namespace {

TEST(SplashGeometryTest, CentresThePictureOnTheWholeScreenTruncatingTowardZero) {
    struct Case {
        std::int32_t screenWidth, screenHeight, pictureWidth, pictureHeight;
        SplashRect expected;
    };
    const Case cases[] = {
        {1024, 768, 301, 200, {361, 284, 662, 484}},
        {1024, 768, 300, 200, {362, 284, 662, 484}},
        // Larger than the screen: not scaled; -100.5 and -0.5 truncate to -100 and 0.
        {800, 600, 1001, 601, {-100, 0, 901, 601}},
        {800, 600, 1003, 605, {-101, -2, 902, 603}},
        // A picture that did not load: an empty window at the centre.
        {1280, 1024, 0, 0, {640, 512, 640, 512}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splashWindowRect(c.screenWidth, c.screenHeight, c.pictureWidth, c.pictureHeight), c.expected)
            << c.screenWidth << "x" << c.screenHeight << " with " << c.pictureWidth << "x" << c.pictureHeight;
}

TEST(SplashGeometryTest, ConvertsHimetricAndPixelsAtTheScreenResolution) {
    struct Case {
        std::int32_t himetric, pixelsPerInch, pixels;
    };
    const Case cases[] = {
        {7938, 96, 300}, {5292, 96, 200}, {7938, 120, 375}, {5292, 120, 250},
        {2540, 96, 96},  {13, 96, 0},     {14, 96, 1}, // 0.49 and 0.53 of a pixel round to nearest
    };
    for (const Case& c : cases)
        EXPECT_EQ(himetricToPixels(c.himetric, c.pixelsPerInch), c.pixels) << c.himetric << " at " << c.pixelsPerInch;
    // The way back, as drawing computes its source extent from the pixel size.
    EXPECT_EQ(pixelsToHimetric(300, 96), 7938);
    EXPECT_EQ(pixelsToHimetric(200, 96), 5292);
    EXPECT_EQ(pixelsToHimetric(375, 120), 7938);
    EXPECT_EQ(pixelsToHimetric(250, 120), 5292);
}

TEST(SplashGeometryTest, MulDivRoundsHalvesAwayFromZeroAndRefusesWhatItCannotGive) {
    EXPECT_EQ(mulDiv(3, 1, 2), 2);
    EXPECT_EQ(mulDiv(-3, 1, 2), -2);
    EXPECT_EQ(mulDiv(3, -1, 2), -2);
    EXPECT_EQ(mulDiv(3, 1, -2), -2);
    EXPECT_EQ(mulDiv(5, 1, 4), 1);
    EXPECT_EQ(mulDiv(1, 1, 0), -1);
    EXPECT_EQ(mulDiv(INT32_MAX, 2, 1), -1);
    EXPECT_EQ(mulDiv(INT32_MAX, 2, 2), INT32_MAX); // the 64-bit product does not overflow
}

TEST(SplashLibraryTest, LiesTwoFoldersAboveTheJvmLibrary) {
    struct Case {
        PathStyle style;
        const char16_t* jvmLibrary;
        const char16_t* expected;
    };
    const Case cases[] = {
        {PathStyle::windows, u"C:\\J\\jre\\bin\\client\\jvm.dll", u"C:\\J\\jre\\bin\\splashscreen.dll"},
        {PathStyle::windows, u"C:\\J\\jre\\bin\\server\\jvm.dll", u"C:\\J\\jre\\bin\\splashscreen.dll"},
        {PathStyle::windows, u"C:\\client\\jvm.dll", u"C:\\splashscreen.dll"},
        // A cut without a backslash leaves the text as it is.
        {PathStyle::windows, u"C:\\jvm.dll", u"C:\\splashscreen.dll"},
        {PathStyle::windows, u"jvm.dll", u"jvm.dll\\splashscreen.dll"},
        // No second separator to add after a doubled one or a slash.
        {PathStyle::windows, u"C:\\J\\\\client\\jvm.dll", u"C:\\J\\splashscreen.dll"},
        {PathStyle::windows, u"C:\\J/\\client\\jvm.dll", u"C:\\J/splashscreen.dll"},
        {PathStyle::windows, u"\\client\\jvm.dll", u""},
        {PathStyle::windows, u"", u""},
        {PathStyle::posix, u"/usr/lib/jvm/java-17/lib/server/libjvm.so",
         u"/usr/lib/jvm/java-17/lib/libsplashscreen.so"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativeSplashLibraryPath(c.jvmLibrary, c.style), c.expected) << toUtf8(c.jvmLibrary);
}

TEST(SplashLibraryTest, IsFoundOnlyWhenTheFileExists) {
    testing::TempFolder runtime;
    LaunchContext context;
    context.vm.jvmLibraryPath = fromUtf8(runtime.write("lib/server/libjvm.so", "").string());
    EXPECT_EQ(findNativeSplashLibrary(context), u"");
    const auto library = runtime.write("lib/libsplashscreen.so", "");
    EXPECT_EQ(findNativeSplashLibrary(context), fromUtf8(library.string()));
}

TEST(SplashSettingsTest, ReadTheirValuesAsTheRulesSay) {
    for (const char16_t* yes : {u"Yes", u"yes", u"YES", u"yEs"})
        EXPECT_TRUE(setting::preferNativeSplashScreen.parse(yes)) << toUtf8(yes);
    for (const char16_t* other : {u"", u"true", u"Y", u"Yes ", u"1", u"no"})
        EXPECT_FALSE(setting::preferNativeSplashScreen.parse(other)) << toUtf8(other);
    EXPECT_TRUE(wantsDropShadow(u"true"));
    for (const char16_t* other : {u"", u"True", u"TRUE", u"yes", u"1", u"true "})
        EXPECT_FALSE(wantsDropShadow(other)) << toUtf8(other);
}

TEST(SplashSettingsTest, OnlyAWholeCaseSensitiveNoSplashArgumentSuppressesTheSplash) {
    EXPECT_TRUE(isSplashWanted({}));
    EXPECT_TRUE(isSplashWanted({u"document.txt"}));
    EXPECT_FALSE(isSplashWanted({u"-nosplash"}));
    EXPECT_FALSE(isSplashWanted({u"a", u"/nosplash", u"b"}));
    for (const char16_t* shown : {u"-NoSplash", u"/NOSPLASH", u"--nosplash", u"-nosplash ", u"nosplash"})
        EXPECT_TRUE(isSplashWanted({shown})) << toUtf8(shown);
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

// The splash window as the owner of error boxes, in each order its thread and the closing thread
// can take. A handle of our own stands for the window.
TEST(SplashOwnerHandOverTest, ClosingBeforeTheWindowIsPublishedKeepsTheOwnerEmpty) {
    int window = 0;
    std::atomic<platform::WindowHandle> owner = nullptr;
    OwnerHandOver handOver(owner);
    handOver.beginClosing();
    EXPECT_FALSE(handOver.publish(&window)); // a splash thread that was still creating its window
    EXPECT_EQ(owner.load(), nullptr);
}

TEST(SplashOwnerHandOverTest, OwnerNamesTheWindowOnlyUntilClosingOrItsWithdrawal) {
    int window = 0;
    std::atomic<platform::WindowHandle> owner = nullptr;
    OwnerHandOver shown(owner);
    EXPECT_TRUE(shown.publish(&window));
    EXPECT_EQ(owner.load(), &window);
    shown.beginClosing();
    EXPECT_EQ(owner.load(), nullptr);

    OwnerHandOver withdrawn(owner);
    ASSERT_TRUE(withdrawn.publish(&window));
    withdrawn.withdraw(&window); // the splash thread, before it destroys the window
    EXPECT_EQ(owner.load(), nullptr);
    int other = 0;
    owner = &other;
    withdrawn.withdraw(&window); // an owner that is no longer this window stays
    EXPECT_EQ(owner.load(), &other);
}

TEST(SplashOwnerHandOverTest, RacingPublishAndCloseNeverLeaveTheWindowAsOwner) {
    int window = 0;
    for (int round = 0; round < 2000; ++round) {
        std::atomic<platform::WindowHandle> owner = nullptr;
        OwnerHandOver handOver(owner);
        std::atomic<bool> go = false;
        std::thread splash([&] {
            while (!go.load()) {
            }
            handOver.publish(&window);
        });
        go = true;
        handOver.beginClosing();
        splash.join();
        ASSERT_EQ(owner.load(), nullptr) << "round " << round;
    }
}

} // namespace
} // namespace vesk
