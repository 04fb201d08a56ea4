/*
 * These tests check RegistryExport, which reads the text of a registry export into keys and typed
 * values that can be looked up by path. Lookups ignore case and accept hive abbreviations such as
 * HKLM. The export may be REGEDIT4 text or "Windows Registry Editor Version 5.00" text, stored in
 * UTF-16LE. ExportedRegistry wraps an export as the registry the launcher reads, mapping the
 * 32-bit view onto WOW6432Node. On other systems, the runtime search and discovery run against it,
 * with a drive mapping turning Windows paths into local folders. The helpers build the UTF-16LE
 * bytes that string values and whole files are expected to hold.
 */
#include "core/registry_export.h"
#include "pack/exported_registry.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "runtime/runtime_search.h"
#include "runtime/runtime_selection.h"
#include "shared/launch_context.h"

#include "heap_in_use.h"
#include "recording_trace.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// The first line of an export in the newer format, followed by its blank line.
constexpr const char* header = "Windows Registry Editor Version 5.00\r\n\r\n";

// Writes each unit low byte first, adding two zero bytes as a terminator by default. For example,
// u"C:" becomes 43 00 3A 00 00 00, the same bytes the hex(2) cases spell out.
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
    // Each byte is widened with a zero high byte, so the text given must be ASCII.
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// The type numbers are the registry's own: 1 is REG_SZ, 2 is REG_EXPAND_SZ, 3 is REG_BINARY, 4 is
// REG_DWORD and 11 is REG_QWORD. A dword is stored little-endian, so 0000002a becomes 2a 00 00 00.
// A hex byte may have a single digit, and data may continue after a trailing backslash.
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
        // The key was written as HKEY_LOCAL_MACHINE\Software\Test. Finding it as
        // HKLM\software\TEST shows that both the hive abbreviation and case are handled.
        const std::optional<ExportedKey> key = registry.find(u"HKLM\\software\\TEST");
        ASSERT_TRUE(key) << c.name;
        const std::optional<ExportedValue> value =
            key->value(c.name == std::string("name with escapes") ? u"Java\"Home\\" : u"javahome");
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        EXPECT_EQ(value->data, c.data) << c.name;
    }
}

// Keys whose paths share their beginnings, named in any order and spelling, each keep their own
// subkeys and values.
TEST(RegistryExportTest, KeysSharingPartsOfTheirPathsStayApart) {
    // The lines name keys whose paths share their beginnings. HKLM\A, HKLM\A\Q and D\E are never
    // named themselves, yet each must exist as the parent of a key that is named.
    const std::vector<std::string> lines = {
        "[HKEY_LOCAL_MACHINE\\A\\B\\C\\D]\n\"v\"=\"d\"\n",
        "[HKEY_LOCAL_MACHINE\\A\\B\\X]\n",
        "[hklm\\a\\b]\n\"v\"=\"b\"\n",
        "[HKLM\\A\\B\\C\\D\\E\\F]\n",
        "[HKLM\\A\\Q\\R]\n@=\"r\"\n",
        "[HKLM\\A\\B\\C]\n\"v\"=\"c\"\n",
        "[HKCU\\A\\B]\n\"v\"=\"user\"\n",
    };
    // Each key's expected subkeys and its "v" value. A leading "@" marks the data of the default
    // value instead.
    const struct {
        const char16_t* path;
        StringList subkeys;
        const char16_t* value; // of "v" (or of the default value, "@"); nullptr: none
    } keys[] = {
        {u"HKLM", {u"A"}, nullptr},
        {u"HKLM\\A", {u"B", u"Q"}, nullptr},
        {u"HKLM\\A\\B", {u"C", u"X"}, u"b"},
        {u"HKLM\\A\\B\\C", {u"D"}, u"c"},
        {u"HKLM\\A\\B\\C\\D", {u"E"}, u"d"},
        {u"HKLM\\A\\B\\C\\D\\E", {u"F"}, nullptr},
        {u"HKLM\\A\\B\\C\\D\\E\\F", {}, nullptr},
        {u"HKLM\\A\\B\\X", {}, nullptr},
        {u"HKLM\\A\\Q", {u"R"}, nullptr},
        {u"HKLM\\A\\Q\\R", {}, u"@r"},
        {u"HKCU\\A\\B", {}, u"user"},
    };
    // Paths that are never named and are not parents of a named key, including a sibling under
    // each shared prefix and a child of each leaf key.
    const char16_t* missing[] = {u"HKLM\\B",
                                 u"HKLM\\A\\B\\Y",
                                 u"HKLM\\A\\B\\C\\D\\E\\G",
                                 u"HKLM\\A\\Q\\R\\S",
                                 u"HKLM\\A\\B\\C\\E",
                                 u"HKCU\\A\\B\\C",
                                 u"HKU",
                                 u"HKCU\\B"};
    // Every order of the lines makes the same keys, each split of a shared path at another point.
    std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5, 6};
    // next_permutation starts from the sorted order, so the loop visits all 5040 orders of the
    // seven lines.
    do {
        std::string text = "REGEDIT4\n";
        for (const std::size_t line : order)
            text += lines[line];
        RegistryExport registry;
        std::string error;
        ASSERT_TRUE(registry.add(text, error)) << error;
        // A key keeps the spelling of the line that named it first ("a" when "[hklm\a\b]" came first).
        const auto inLowerCase = [](StringList names) {
            for (WideString& name : names)
                name = asciiLowerCase(name);
            return names;
        };
        for (const auto& key : keys) {
            const std::optional<ExportedKey> found = registry.find(key.path);
            ASSERT_TRUE(found) << toUtf8(key.path) << " in\n" << text;
            EXPECT_EQ(inLowerCase(found->subkeyNames()), inLowerCase(key.subkeys)) << toUtf8(key.path) << " in\n"
                                                                                   << text;
            for (const WideString& name : key.subkeys) {
                const std::optional<ExportedKey> subkey = found->subkey(name);
                ASSERT_TRUE(subkey) << toUtf8(key.path) << "\\" << toUtf8(name);
                EXPECT_TRUE(equalsAsciiNoCase(subkey->name(), name));
                // Reaching a subkey through its parent and finding it by a lower-case path must
                // give the same subkeys.
                EXPECT_EQ(registry.find(WideString(key.path) + u"\\" + asciiLowerCase(name))->subkeyNames(),
                          subkey->subkeyNames());
            }
            const WideView expected = key.value ? WideView(key.value) : WideView();
            // A default value is looked up by the empty name, and its expected data drops the "@"
            // marker.
            const bool isDefault = expected.starts_with(u"@");
            // Asking for "V" while the file says "v" checks that value names also ignore case.
            const std::optional<ExportedValue> value = found->value(isDefault ? u"" : u"V");
            EXPECT_EQ(value.has_value(), key.value != nullptr) << toUtf8(key.path) << " in\n" << text;
            if (value && key.value) {
                EXPECT_EQ(value->data, utf16(isDefault ? expected.substr(1) : expected)) << toUtf8(key.path);
            }
        }
        for (const char16_t* path : missing)
            EXPECT_FALSE(registry.find(path)) << toUtf8(path) << " in\n" << text;
        if (order.front() == 0) {
            EXPECT_EQ(registry.find(u"HKLM")->subkeyNames(), StringList{u"A"}) << text;
            EXPECT_EQ(registry.find(u"hklm\\a\\b\\c")->name(), u"C") << text;
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// What the export keeps stays a small multiple of the file, whatever the shape of its keys. With a
// block of its own for every key, deep paths of keys no line names kept 110 times the file, short
// keys and values 14 to 26 times; kept in arrays, each shape keeps about 3 to 6 times.
TEST(RegistryExportTest, KeepsASmallMultipleOfTheFile) {
    // Builds an export from its header, an optional first part, and count lines made from the
    // indices "0", "1" and so on.
    const auto lines = [](int count, auto line, const std::string& first = {}) {
        std::string text = "REGEDIT4\n" + first;
        for (int i = 0; i < count; ++i)
            text += line(std::to_string(i));
        return text;
    };
    // Five hundred levels of "\a", making each key of the first case about 1000 characters deep.
    std::string deepPath;
    for (int i = 0; i < 500; ++i)
        deepPath += "\\a";
    const struct {
        const char* what;
        std::string file;
        const char16_t* key;   // a key it holds
        const char16_t* value; // that key's value, or nullptr
    } cases[] = {
        {"deep paths", lines(200, [&](const std::string& i) { return "[HKLM\\Software\\" + i + deepPath + "]\n"; }),
         u"HKLM\\Software\\199\\a\\a", nullptr},
        {"short keys", lines(20000, [](const std::string& i) { return "[HKU\\" + i + "]\n"; }), u"HKU\\19999", nullptr},
        {"keys that split others",
         lines(10000, [](const std::string& i) { return "[HKU\\" + i + "\\a]\n[HKU\\" + i + "\\b]\n"; }),
         u"HKU\\9999\\b", nullptr},
        {"default values", lines(20000, [](const std::string& i) { return "[HKU\\" + i + "]\n@=\"\"\n"; }),
         u"HKU\\19999", u""},
        {"values",
         lines(
             20000, [](const std::string& i) { return "\"" + i + "\"=\"\"\n"; }, "[HKU\\k]\n"),
         u"HKU\\k", u"19999"},
    };
    for (const auto& c : cases) {
        // The heap is measured before the export exists and again while it is still alive. The
        // difference is what the parsed keys keep, and it must stay below 16 times the file's
        // size.
        const std::size_t before = testing::heapInUse();
        RegistryExport registry;
        std::string error;
        ASSERT_TRUE(registry.add(c.file, error)) << c.what << ": " << error;
        const std::size_t kept = testing::heapInUse() - before;
        EXPECT_LT(kept, 16 * c.file.size()) << c.what << ": " << kept << " bytes kept for " << c.file.size();
        const std::optional<ExportedKey> key = registry.find(c.key);
        ASSERT_TRUE(key) << c.what;
        // A value is checked only where the case names one.
        EXPECT_TRUE(!c.value || key->value(c.value)) << c.what;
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

// The comment line is skipped. "[-key]" removes the key, and the value lines under it are dropped
// with it. A second section for 17.0.2 adds to the existing key, and "=-" removes a value named
// earlier in that section.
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
    // The trailing backslash in the path is accepted.
    const std::optional<ExportedKey> jdk = registry.find(u"HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\JDK\\");
    ASSERT_TRUE(jdk);
    // Enumerated as the registry lists subkeys: sorted, not in the file's order.
    EXPECT_EQ(jdk->subkeyNames(), (StringList{u"11", u"17.0.2", u"9"}));
    const std::optional<ExportedKey> version = jdk->subkey(u"17.0.2");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->value(u"JavaHome")->data, utf16(u"C:\\jdk"));
    EXPECT_EQ(version->value(u"")->data, utf16(u"default"));
    EXPECT_FALSE(version->value(u"Removed"));
    EXPECT_FALSE(registry.find(u"HKLM\\SOFTWARE\\Gone"));
    EXPECT_FALSE(registry.find(u"HKCU\\SOFTWARE\\JavaSoft"));
}

// \xE9 in REGEDIT4 is read as é. The hex(2) bytes 43,3a,00 are single-byte text that becomes the
// UTF-16 string "C:".
TEST(RegistryExportTest, ReadsAnsiExportsOfTheEditorsOlderFormat) {
    // REGEDIT4 holds text in the ANSI code page, its hex(2) data too; the registry holds UTF-16.
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Caf\xE9]\n\"Path\"=\"D:\\\\Caf\xE9\"\n"
                             "\"Expand\"=hex(2):43,3a,00\n",
                             error))
        << error;
    const std::optional<ExportedKey> key = registry.find(u"HKCU\\Software\\Caf\u00E9");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value(u"Path")->data, utf16(u"D:\\Caf\u00E9"));
    EXPECT_EQ(key->value(u"Expand")->data, utf16(u"C:"));
}

// Lookups in the narrow32 view go under WOW6432Node, while wide64 and standard read the plain
// path. HKCU\Software opens the same way in both views. HKLM does not hold the JDK\17 key that
// only HKCU names.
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
        EXPECT_EQ(ExportedRegistry(registry).open(RegistryRoot::localMachine, jre, view).subkeyNames(), names)
            << static_cast<int>(view);
    // The 32-bit view's key for 1.6.0_22 reads back the data written under WOW6432Node.
    const auto data = ExportedRegistry(registry)
                          .open(RegistryRoot::localMachine, jre + u"1.6.0_22", RegistryView::narrow32)
                          .valueData(u"JavaHome");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, utf16(u"C:\\jre32"));
    // The user's Software key is one for both views.
    for (const RegistryView view : {RegistryView::narrow32, RegistryView::wide64})
        EXPECT_TRUE(ExportedRegistry(registry).open(RegistryRoot::currentUser, u"Software\\JavaSoft\\JDK\\17", view));
    EXPECT_FALSE(ExportedRegistry(registry).open(RegistryRoot::localMachine, u"Software\\JavaSoft\\JDK\\17",
                                                 RegistryView::wide64));
}

#ifndef _WIN32
// A Windows launcher explained on Linux: the export names its runtimes by Windows paths, which
// the drive mapping finds among this machine's files; a drive without a folder is not checked.
TEST(RegistryExportTest, TheSearchOfAWindowsLauncherChecksMappedDrivesOnly) {
    // Only jre6 holds jvm.dll (under bin\client); nolib holds java.dll alone.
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
    // Only C: is mapped to a local folder, so the D: runtime cannot be looked at.
    const platform::DriveMapping drives({{u'C', fromUtf8(driveC.path().string())}});
    const ExportedRegistry exported(registry);
    LaunchContext context;
    // 0x014C is the x86 machine type, so the standard view of this launcher finds the entries
    // under WOW6432Node.
    context.launcherImage = {u"C:\\app\\app.exe", 0x014C, PathStyle::windows, &exported};
    RuntimeFilter filter;
    filter.acceptJre = true;
    // An upper bound of 99 keeps the version filter from excluding the 1.6 runtimes.
    filter.maxVersion.parse(u"99", 0);
    context.runtimeFilter.set(filter);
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
    // The export holds no runtimes, so every view's search finds nothing and discovery fails.
    RegistryExport registry;
    std::string error;
    ASSERT_TRUE(registry.add(std::string(header) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n", error)) << error;
    const WideString pair = u"C:\\app\\app64.exe";
    // The 32-bit launcher (0x014C) reports a search of the 64-bit view for its Pair Product. The
    // 64-bit launcher (0x8664) reports that view as already searched. Each message must appear
    // exactly once.
    for (const auto& [machine, expected] :
         {std::pair<std::uint16_t, WideString>{0x014C, u"64-bit view: searched for the Pair Product " + pair},
          {0x8664, u"64-bit view: searched already (the default view of a 64-bit launcher)"}}) {
        const ExportedRegistry exported(registry);
        LaunchContext context;
        context.launcherImage = {u"C:\\app\\app.exe", machine, PathStyle::windows, &exported};
        ApplicationSettings application;
        application.pairProduct = pair;
        context.application.set(application);
        // The recorder installs itself for this iteration only and collects every trace line that
        // discovery writes.
        testing::RecordingTrace trace;
        EXPECT_FALSE(discoverRuntime(context));
        // The Pair Product is not run, because the 64-bit view holds no runtime either.
        EXPECT_FALSE(context.runPairProduct);
        EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), expected), 1) << machine;
    }
}
#endif

} // namespace
} // namespace vesk
