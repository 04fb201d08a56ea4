#include "core/registry_export.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "runtime/runtime_search.h"
#include "runtime/runtime_selection.h"
#include "shared/launch_context.h"

#include "recording_trace.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

constexpr const char* header = "Windows Registry Editor Version 5.00\r\n\r\n";

std::vector<std::uint8_t> utf16(std::u16string_view text, bool withZero = true) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (withZero)
        bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// "reg export" writes UTF-16LE with a byte order mark.
std::string asUtf16File(std::string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

TEST(RegistryExportTest, ReadsEachFormOfValueAnExportWrites) {
    struct Case {
        const char* name;
        const char* line; // after [HKEY_LOCAL_MACHINE\Software\Test]
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"plain string", R"("JavaHome"="C:\\Program Files\\Java\\jdk-17")", 1,
         utf16(u"C:\\Program Files\\Java\\jdk-17")},
        {"escaped quote", R"("JavaHome"="say \"hi\"")", 1, utf16(u"say \"hi\"")},
        {"empty string", R"("JavaHome"="")", 1, utf16(u"")},
        {"blanks around the equals sign", R"("JavaHome" = "x")", 1, utf16(u"x")},
        {"name with escapes", R"("Java\"Home\\"="y")", 1, utf16(u"y")},
        {"dword", R"("JavaHome"=dword:0000002a)", 4, {0x2a, 0, 0, 0}},
        {"binary", R"("JavaHome"=hex:01,ff,3)", 3, {0x01, 0xff, 0x03}},
        {"empty binary", R"("JavaHome"=hex:)", 3, {}},
        {"expandable string in hex", R"("JavaHome"=hex(2):43,00,3a,00,00,00)", 2, utf16(u"C:")},
        {"wrapped hex data", "\"JavaHome\"=hex(2):43,00,\\\r\n  3a,00,00,00", 2, utf16(u"C:")},
        {"qword", R"("JavaHome"=hex(b):01,00,00,00,00,00,00,00)", 11, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"upper-case form", R"("JavaHome"=DWORD:00000001)", 4, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RegistryExport registry;
        std::string error;
        ASSERT_TRUE(
            registry.add(std::string(header) + "[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n" + c.line + "\r\n", error))
            << c.name << ": " << error;
        const ExportedKey* key = registry.find(u"HKLM\\software\\TEST");
        ASSERT_NE(key, nullptr) << c.name;
        const ExportedValue* value =
            key->value(c.name == std::string("name with escapes") ? u"Java\"Home\\" : u"javahome");
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        EXPECT_EQ(value->data, c.data) << c.name;
    }
}

TEST(RegistryExportTest, RefusesWhatNoExportHoldsAndNamesTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"[HKEY_LOCAL_MACHINE\\Software]\n", "line 1: not a registry export"},
        {"REGEDIT5\n", "line 1: not a registry export"},
        {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: a value before the first key"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\n", "line 2: a key line without its closing"},
        {"REGEDIT4\n[HKEY_NOWHERE\\Software]\n", "line 2: the key does not begin with a hive"},
        {"REGEDIT4\n[]\n", "line 2: the key does not begin with a hive"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=\"b\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=\"b\" x\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=dword:123456789\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=dword:xyz\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex:100\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex(zz):00\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=str:\"x\"\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"\n", "line 3: value data of none"},
        {"REGEDIT4\n[HKLM\\A]\nJavaHome=x\n", "line 3: neither a key, a value nor a comment"},
        {"REGEDIT4\n\n[HKLM\\A]\n\"a\"=hex:00,\\\n  01,\\\n  zz\n", "line 4: value data of none"},
    };
    for (const auto& [text, expected] : cases) {
        RegistryExport registry;
        std::string error;
        EXPECT_FALSE(registry.add(text, error)) << text;
        EXPECT_EQ(error.rfind(expected, 0), 0u) << text << " gave: " << error;
    }
}

TEST(RegistryExportTest, ReadsTheFileAsRegExportWritesIt) {
    const std::string text = std::string(header) + "; a comment\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\17.0.2]\r\n"
                                                   "\"JavaHome\"=\"C:\\\\jdk\"\r\n"
                                                   "@=\"default\"\r\n"
                                                   "\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\11]\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\9]\r\n"
                                                   "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
                                                   "\"ignored\"=\"with its key\"\r\n"
                                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\17.0.2]\r\n"
                                                   "\"Removed\"=\"x\"\r\n"
                                                   "\"Removed\"=-\r\n";
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add(asUtf16File(text), error)) << error;
    const ExportedKey* jdk = registry.find(u"HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\JDK\\");
    ASSERT_NE(jdk, nullptr);
    // Enumerated as the registry lists subkeys: sorted, not in the file's order.
    EXPECT_EQ(jdk->subkeyNames(), (StringList{u"11", u"17.0.2", u"9"}));
    const ExportedKey* version = jdk->subkey(u"17.0.2");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->value(u"JavaHome")->data, utf16(u"C:\\jdk"));
    EXPECT_EQ(version->value(u"")->data, utf16(u"default"));
    EXPECT_EQ(version->value(u"Removed"), nullptr);
    EXPECT_EQ(registry.find(u"HKLM\\SOFTWARE\\Gone"), nullptr);
    EXPECT_EQ(registry.find(u"HKCU\\SOFTWARE\\JavaSoft"), nullptr);
}

TEST(RegistryExportTest, ReadsAnsiExportsOfTheEditorsOlderFormat) {
    // REGEDIT4 holds text in the ANSI code page, its hex(2) data too; the registry holds UTF-16.
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Caf\xE9]\n\"Path\"=\"D:\\\\Caf\xE9\"\n"
                             "\"Expand\"=hex(2):43,3a,00\n",
                             error))
        << error;
    const ExportedKey* key = registry.find(u"HKCU\\Software\\Caf\u00E9");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->value(u"Path")->data, utf16(u"D:\\Caf\u00E9"));
    EXPECT_EQ(key->value(u"Expand")->data, utf16(u"C:"));
}

TEST(RegistryExportTest, KeysOpenInTheViewTheLauncherReads) {
    // What a 64-bit reg.exe exports: the 64-bit view plainly, the 32-bit view under WOW6432Node.
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add(std::string(header) +
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.7.0]\r\n"
                                 "\"JavaHome\"=\"C:\\\\jre64\"\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\JavaSoft\\Java Runtime Environment\\"
                                 "1.6.0_22]\r\n"
                                 "\"JavaHome\"=\"C:\\\\jre32\"\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\JavaSoft\\JDK\\17]\r\n",
                             error))
        << error;
    const WideString jre = u"Software\\JavaSoft\\Java Runtime Environment\\";
    const std::pair<RegistryView, StringList> views[] = {
        {RegistryView::narrow32, {u"1.6.0_22"}},
        {RegistryView::wide64, {u"1.7.0"}},
        {RegistryView::standard, {u"1.7.0"}}, // a 64-bit process's
    };
    for (const auto& [view, names] : views)
        EXPECT_EQ(RegistryKey::open(registry, RegistryRoot::localMachine, jre, view).subkeyNames(), names)
            << static_cast<int>(view);
    const auto data = RegistryKey::open(registry, RegistryRoot::localMachine, jre + u"1.6.0_22", RegistryView::narrow32)
                          .valueData(u"JavaHome");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, utf16(u"C:\\jre32"));
    // The user's Software key is one for both views.
    for (const RegistryView view : {RegistryView::narrow32, RegistryView::wide64})
        EXPECT_TRUE(RegistryKey::open(registry, RegistryRoot::currentUser, u"Software\\JavaSoft\\JDK\\17", view));
    EXPECT_FALSE(
        RegistryKey::open(registry, RegistryRoot::localMachine, u"Software\\JavaSoft\\JDK\\17", RegistryView::wide64));
}

#ifndef _WIN32
// A Windows launcher explained on Linux: the export names its runtimes by Windows paths, which
// the drive mapping finds among this machine's files; a drive without a folder is not checked.
TEST(RegistryExportTest, TheSearchOfAWindowsLauncherChecksMappedDrivesOnly) {
    testing::TempFolder driveC;
    driveC.write("Java/jre6/bin/client/jvm.dll", "");
    driveC.write("Java/nolib/bin/java.dll", "");
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add(std::string(header) +
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\JavaSoft\\Java Runtime Environment\\"
                                 "1.6.0_22]\r\n\"JavaHome\"=\"c:\\\\java\\\\JRE6\"\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\JavaSoft\\Java Runtime Environment\\"
                                 "1.6.0_30]\r\n\"JavaHome\"=\"C:\\\\Java\\\\nolib\"\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\JavaSoft\\Java Runtime Environment\\"
                                 "1.6.0_40]\r\n\"JavaHome\"=\"D:\\\\elsewhere\"\r\n",
                             error))
        << error;
    const platform::DriveMapping drives({{u'C', fromUtf8(driveC.path().string())}});
    LaunchContext context;
    context.launcherImage = {u"C:\\app\\app.exe", 0x014C, PathStyle::windows, &registry};
    context.runtimeFilter.acceptJre = true;
    context.runtimeFilter.maxVersion.parse(u"99", 0);
    CandidateList candidates;
    findInstalledRuntimes(context, RegistryView::standard, candidates);
    std::vector<std::pair<WideString, bool>> found;
    for (const RuntimeCandidate& candidate : candidates)
        found.emplace_back(candidate.homeFolder, candidate.hasServerVm);
    // Case differs as Windows lets it; the folder without a library is passed over; D: is
    // taken to hold the server VM.
    EXPECT_EQ(found,
              (std::vector<std::pair<WideString, bool>>{{u"c:\\java\\JRE6\\", false}, {u"D:\\elsewhere\\", true}}));
}

// A launcher that finds nothing in its default view tries the 64-bit view for its Pair Product;
// for a 64-bit launcher that view is the one it has searched.
TEST(RegistryExportTest, OnlyA32BitLauncherSearchesThe64BitViewForItsPairProduct) {
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add(std::string(header) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n", error)) << error;
    const WideString pair = u"C:\\app\\app64.exe";
    for (const auto& [machine, expected] :
         {std::pair<std::uint16_t, WideString>{0x014C, u"64-bit view: searched for the Pair Product " + pair},
          {0x8664, u"64-bit view: searched already (the default view of a 64-bit launcher)"}}) {
        LaunchContext context;
        context.launcherImage = {u"C:\\app\\app.exe", machine, PathStyle::windows, &registry};
        context.pairProduct = pair;
        testing::RecordingTrace trace;
        EXPECT_FALSE(discoverRuntime(context));
        EXPECT_FALSE(context.runPairProduct);
        EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), expected), 1) << machine;
    }
}
#endif

} // namespace
} // namespace vesk
