/*
 * Checks SettingsStore, which answers a section and key from a built-in INI text overlaid by an
 * INI file, and IniFileSettings, which reads and writes that file. A non-empty value in the file
 * replaces the built-in one, and an empty one keeps it. A section named with a trailing + adds its
 * value after a space to the built-in one, unless the plain section gives a value. lookup also
 * reports where the value came from. The later tests show the file being read again on each call,
 * and how mayNameSame decides whether a listed key name can match a requested one.
 */
#include "config/settings_store.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Its section and key names are matched with their exact case.
constexpr char16_t builtIn[] = u"[Java Runtime Environment]\r\n"
                               u"Virtual Machine Parameters=-Xmx256m\r\n"
                               u"Library Path=lib\r\n"
                               u"[Application]\r\n"
                               u"Main Class=a.B\r\n";

TEST(SettingsStoreTest, TheIniOverridesAndTheAppendSectionExtendsTheBuiltInBlock) {
    testing::TempFolder folder;
    // The lower-case section and upper-case key still override Main Class. Library Path is quoted
    // with a leading blank, yet it joins as lib more with one space.
    const auto ini = folder.write("app.ini", "[application]\r\n"
                                             "MAIN CLASS=c.D\r\n"
                                             "Cmd=\r\n"
                                             "[Java Runtime Environment+]\r\n"
                                             "Virtual Machine Parameters=-Dx=1\r\n"
                                             "Library Path=\" more\"\r\n"
                                             "System Path=only appended\r\n"
                                             "[Java Runtime Environment]\r\n"
                                             "System Path=own\r\n");
    const SettingsStore store(fromUtf8(ini.string()), builtIn);
    using enum SettingOrigin;
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* expected;
        SettingOrigin origin; // what the decision trace reports
    };
    // The plain section's System Path takes precedence over the appended one. An empty Cmd with no
    // built-in value, and a key named nowhere, both give an empty string with origin none.
    const Case cases[] = {
        {u"Application", u"Main Class", u"c.D", iniFile},
        {u"Java Runtime Environment", u"Virtual Machine Parameters", u"-Xmx256m -Dx=1", builtInAndAppendSection},
        {u"Java Runtime Environment", u"Library Path", u"lib more", builtInAndAppendSection},
        {u"Java Runtime Environment", u"System Path", u"own", iniFile},
        {u"Application", u"Cmd", u"", none},
        {u"Application", u"Missing", u"", none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.getValue(c.section, c.key), c.expected) << toUtf8(c.key);
        EXPECT_EQ(store.lookup(c.section, c.key).origin, c.origin) << toUtf8(c.key);
    }
}

TEST(SettingsStoreTest, OriginsOfTheBuiltInBlockAndOfAnAppendSectionAlone) {
    testing::TempFolder folder;
    const auto ini = folder.write("app.ini", "[Application]\r\n"
                                             "Main Class=\r\n"
                                             "[Java Runtime Environment+]\r\n"
                                             "Main Class=x.Y\r\n");
    const SettingsStore store(fromUtf8(ini.string()), builtIn);
    EXPECT_EQ(store.lookup(u"Application", u"Main Class").origin, SettingOrigin::builtIn); // empty INI value
    const SettingValue appended = store.lookup(u"Java Runtime Environment", u"Main Class");
    // With nothing built in, the appended value still starts with its joining space.
    EXPECT_EQ(appended.value, u" x.Y");
    EXPECT_EQ(appended.origin, SettingOrigin::appendSection);
}

TEST(SettingsStoreTest, AnEmptyIniValueKeepsTheBuiltInOneAndAnAppendAloneStartsWithASpace) {
    testing::TempFolder folder;
    const auto ini = folder.write("app.ini", "[Application]\r\n"
                                             "Main Class=\r\n"
                                             "[Application+]\r\n"
                                             "Main Class=extra\r\n"
                                             "Cmd=-x\r\n");
    const SettingsStore store(fromUtf8(ini.string()), builtIn);
    // The empty INI value keeps a.B, and the append section adds extra to it.
    EXPECT_EQ(store.getValue(u"Application", u"Main Class"), u"a.B extra");
    EXPECT_EQ(store.getValue(u"Application", u"Cmd"), u" -x");
}

TEST(SettingsStoreTest, BuiltInKeysAreCaseSensitiveWhileIniKeysAreNot) {
    testing::TempFolder folder;
    // A path to no file leaves only the built-in block.
    const SettingsStore withoutIni(fromUtf8((folder.path() / "missing.ini").string()), builtIn);
    EXPECT_EQ(withoutIni.getValue(u"Application", u"Main Class"), u"a.B");
    // Changing the case of the key or of the section finds nothing in the built-in block.
    EXPECT_EQ(withoutIni.getValue(u"Application", u"main class"), u"");
    EXPECT_EQ(withoutIni.getValue(u"application", u"Main Class"), u"");
}

// Values are read anew on every call, and the lists of sections and keys follow the file: what
// the reader writes, and what another program adds after the lists were taken, is seen next.
TEST(SettingsStoreTest, ReadsEachValueAnewAndSeesWhatItWrites) {
    testing::TempFolder folder;
    const auto ini = folder.write("app.ini", "[A]\r\nk=1\r\n");
    IniFileSettings settings(fromUtf8(ini.string()));
    EXPECT_EQ(settings.getValue(u"A", u"k"), u"1");
    EXPECT_EQ(settings.getValue(u"Java Runtime Environment", u"JRE Path"), u"");
    folder.write("app.ini", "[A]\r\nk=2\r\n");
    EXPECT_EQ(settings.getValue(u"A", u"k"), u"2");
    settings.write(u"Java Runtime Environment", u"JRE Path", u"/opt/jre/");
    settings.write(u"A", u"added", u"3");
    // write adds the missing section and key, and a read in another case finds them, since names
    // in the file are matched without case.
    EXPECT_EQ(settings.getValue(u"java runtime environment", u"jre path"), u"/opt/jre/");
    EXPECT_EQ(settings.getValue(u"A", u"added"), u"3");
    // Writing other keys leaves k as the file had it.
    EXPECT_EQ(settings.getValue(u"A", u"k"), u"2");
}

TEST(SettingsStoreTest, SeesSectionsAndKeysAnotherProgramAddsAfterTheListing) {
    testing::TempFolder folder;
    const auto ini = folder.write("app.ini", "[A]\r\nk=1\r\n");
    IniFileSettings settings(fromUtf8(ini.string()));
    EXPECT_EQ(settings.getValue(u"A", u"added"), u"");
    EXPECT_EQ(settings.getValue(u"B", u"k"), u"");
    folder.write("app.ini", "[A]\r\nk=1\r\nadded=2\r\n[B]\r\nk=3\r\n");
    EXPECT_EQ(settings.getValue(u"A", u"added"), u"2");
    EXPECT_EQ(settings.getValue(u"B", u"k"), u"3");
    std::filesystem::remove(ini);
    // With the file removed, every value reads as empty.
    EXPECT_EQ(settings.getValue(u"A", u"k"), u"");
}

// A key the section's list rules out is never read: a wrong "cannot be" would lose a setting, so every
// name a reader might fold or weigh otherwise counts as a possible match.
TEST(SettingsStoreTest, ListedKeyNamesRuleOutOnlyWhatNoReaderTakesForTheKey) {
    struct Case {
        const char16_t* listed;
        const char16_t* key;
        bool mayBe;
    };
    // Case, and blanks and tabs at the ends, are ignored. A doubled inner blank, a shorter or
    // longer listed name, or an empty one rules a match out.
    const Case cases[] = {
        {u"Main Class", u"Main Class", true},
        {u"MAIN class", u"main CLASS", true},
        {u"  Main Class\t", u" Main Class ", true},
        {u"Use JAVA_HOME", u"use java_home", true},
        {u"JRE Path", u"JVM Type", false},
        {u"Main Class", u"Main  Class", false},
        {u"Main", u"Main Class", false},
        {u"", u"Main Class", false},
        {u"Cmd2", u"Cmd", false},
        // Beyond plain letters, digits, blanks and "_": a locale or a linguistic comparison may fold,
        // ignore or weigh these otherwise, so they rule nothing out.
        {u"Cla\u017Fs Path", u"Class Path", true},
        {u"Main\u00ADClass", u"Main Class", true},
        {u"Main-Class", u"Main Class", true},
        {u"; comment", u"Main Class", true},
        {u"\u041a\u043b\u044e\u0447", u"JRE Path", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayNameSame(c.listed, c.key), c.mayBe) << toUtf8(c.listed) << " / " << toUtf8(c.key);
}

TEST(SettingsStoreTest, KeysOfEverySectionAreFoundThroughTheListedNames) {
    testing::TempFolder folder;
    // Blanks around the key and the value are dropped, so "  main class = a.B" answers Main Class
    // with a.B. Section names ignore case too.
    const auto ini = folder.write("app.ini", "[Java Runtime Environment]\r\n"
                                             "  main class = a.B\r\n"
                                             "JRE PATH=C:\\jre\r\n"
                                             "[Application]\r\n"
                                             "Cmd\r\n");
    const IniFileSettings settings(fromUtf8(ini.string()));
    EXPECT_EQ(settings.getValue(u"Java Runtime Environment", u"Main Class"), u"a.B");
    EXPECT_EQ(settings.getValue(u"java runtime environment", u"JRE Path"), u"C:\\jre");
    EXPECT_EQ(settings.getValue(u"Java Runtime Environment", u"JVM Type"), u"");
    // A line with no equals sign gives Cmd an empty value.
    EXPECT_EQ(settings.getValue(u"Application", u"Cmd"), u"");
    // A section absent from the file gives an empty string.
    EXPECT_EQ(settings.getValue(u"Display", u"Splash Screen"), u"");
}

} // namespace
} // namespace vesk
