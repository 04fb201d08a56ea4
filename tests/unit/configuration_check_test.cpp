// vesk-pack's check of a configuration: an INI file, a built-in block and an application folder
// laid out in a temporary folder, each case one change to a configuration that passes.
#include "pack/configuration_check.h"
#include "pack/ini_listing.h"
#include "pack/settings_block.h"
#include "pack/vm_option_check.h"
#include "temp_folder.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>

namespace vesk::pack {
namespace {

// A configuration that launches as written: the class path and the splash picture are there,
// and today's runtimes are searched.
constexpr const char* kGoodIni = "[Product Information]\n"
                                 "Product Name=Acme\n"
                                 "Upgrade Code={5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}\n"
                                 "[Java Runtime Environment]\n"
                                 "Main Class=com.acme.Main\n"
                                 "Minimum Version=11\n"
                                 "Maximum Version=any\n"
                                 "Modern Runtime Search=Yes\n"
                                 "Virtual Machine Parameters=-Xmx512m -Xss2m -Xmx50:256:1024P\n"
                                 "[Application]\n"
                                 "Failure Check=Yes\n"
                                 "[Class Path]\n"
                                 "Class Path=\\lib\\*.jar\n"
                                 "[Display]\n"
                                 "Splash Screen=splash.bmp\n";

// One finding a case requires. A finding matches when its severity, section and key equal these
// exactly and this text occurs anywhere in either message text the finding carries, so a case can
// quote just the distinctive part of a long message.
struct Expected {
    Severity severity;
    // Empty for a finding that belongs to no section, as for a key before the first header;
    // otherwise the name as the file writes it, e.g. u"application" for a lower-case repeated
    // header.
    const char16_t* section;
    // Empty for a finding about a whole section; otherwise the key as written, so u"failure check"
    // and not its usual spelling.
    const char16_t* key;
    const char* text; // found in the problem or the fix
};

// One case's inputs: the INI text and its edits, the files of the application folder, the optional
// settings block and what the check is told of the launcher. Each builder method copies the layout
// and changes only the copy, so a shared base such as sharing, loose or jar stays as it was while
// each case chains its own changes onto it.
struct Layout {
    // An empty text writes no acme.ini at all, while its path is still handed to the check.
    std::string ini = kGoodIni;
    // Applied in order by check, each to the first occurrence in the text as the earlier edits
    // left it, so a later edit can match what an earlier one inserted; a from-text that is absent
    // fails the case.
    std::vector<std::pair<std::string, std::string>> edits; // replace the first with the second
    // Paths under the application folder, with forward slashes. A name ending in .bmp gets the two
    // bytes BM, any other name one byte; withFiles replaces the whole list, so a case that drops
    // one file names all the others.
    std::vector<const char*> files = {"lib/app.jar", "splash.bmp"};
    // Written after the files, so an entry with the same name as a listed file replaces its
    // placeholder, e.g. a PNG splash.bmp. An entry named acme.exe also makes check pass the
    // executable's path.
    std::vector<std::pair<std::string, std::string>> contents; // files whose bytes matter
    std::optional<std::string> settings;                       // the block's text, given as --settings gives it
    LauncherKind launcher = LauncherKind::windows64;
    // False leaves the check without an application folder; the files are still written, but the
    // check is not told where they are.
    bool folderKnown = true;
    // withJar(true) or withJar(false) states whether acme.exe carries a jar, which decides the
    // Embedded Jar cases.
    std::optional<bool> carriesJar; // unknown, as without an executable

    // Appends one replacement to the copy; calls chain, so Layout().edit(a, b).edit(c, d) applies
    // a to b before c to d.
    Layout edit(const std::string& from, const std::string& to) const {
        Layout changed = *this;
        changed.edits.emplace_back(from, to);
        return changed;
    }
    Layout withIni(const std::string& text) const {
        Layout changed = *this;
        changed.ini = text;
        return changed;
    }
    Layout withFiles(std::vector<const char*> names) const {
        Layout changed = *this;
        changed.files = std::move(names);
        return changed;
    }
    // Appends rather than replaces, so several files can be given bytes in one chain.
    Layout withContent(const std::string& name, const std::string& bytes) const {
        Layout changed = *this;
        changed.contents.emplace_back(name, bytes);
        return changed;
    }
    Layout withSettings(const std::string& text) const {
        Layout changed = *this;
        changed.settings = text;
        return changed;
    }
    Layout on(LauncherKind kind) const {
        Layout changed = *this;
        changed.launcher = kind;
        return changed;
    }
    Layout withJar(bool carried) const {
        Layout changed = *this;
        changed.carriesJar = carried;
        return changed;
    }
    Layout withoutFolder() const {
        Layout changed = *this;
        changed.folderKnown = false;
        return changed;
    }
};

// Lists every finding through findingText, two spaces in and one per line, so a failing
// expectation shows all that the check said.
std::string describe(const Findings& findings) {
    std::string text;
    for (const Finding& finding : findings)
        text += "  " + findingText(finding) + "\n";
    return text;
}

// Each check call rebuilds the app folder inside one temporary folder that lives as long as the
// test, so the cases of one table run one after another in the same place.
class ConfigurationCheck : public ::testing::Test {
  protected:
    // Writes the layout to disk, builds the CheckInput from it and returns what checkConfiguration
    // finds. resources stays null unless a test passes a resource tree holding a built-in settings
    // block.
    Findings check(const Layout& layout, const ResourceTree* resources = nullptr) {
        // Clears what the previous case wrote; without it, a file a case leaves out, e.g. the jar
        // in "every piece matches nothing", would still be there from the case before.
        std::filesystem::remove_all(folder.path() / "app");
        std::filesystem::create_directories(folder.path() / "app");
        std::string ini = layout.ini;
        for (const auto& [from, to] : layout.edits) {
            const std::size_t at = ini.find(from);
            // EXPECT rather than ASSERT: a stale edit is reported with its from-text, and the case
            // still runs on the unchanged text.
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                ini.replace(at, from.size(), to);
        }
        // With no INI text no file is written, so the check meets a missing file at iniPath, which
        // the "no INI file" case expects.
        if (!layout.ini.empty())
            folder.write("app/acme.ini", ini);
        // A picture begins as a bitmap does; every other file is one byte that no reader takes.
        for (const char* file : layout.files)
            folder.write(std::string("app/") + file, std::string_view(file).ends_with(".bmp") ? "BM" : "x");
        // Runs after the placeholders, so these bytes win for a name that appears in both lists.
        for (const auto& [name, bytes] : layout.contents)
            folder.write("app/" + name, bytes);
        CheckInput input;
        input.launcher = layout.launcher;
        // The name the check quotes in its messages, e.g. "acme.exe carries no jar".
        input.executableName = "acme.exe";
        // Set whether or not the file was written.
        input.iniPath = fromUtf8((folder.path() / "app" / "acme.ini").string());
        input.iniName = "acme.ini";
        // Only a layout with a block text goes through readSettingsText; a failed reading fails
        // the case, but the check still runs with what was read.
        if (layout.settings) {
            WideString text;
            std::string error;
            EXPECT_TRUE(readSettingsText(Bytes(layout.settings->begin(), layout.settings->end()), text, error));
            input.settingsText = text;
            input.settingsName = "settings.ini";
        }
        input.resources = resources;
        // Only a layout that writes bytes for acme.exe gives the check an executable to open;
        // otherwise it knows the executable by name alone, and carriesJar says what it would hold.
        for (const auto& [name, bytes] : layout.contents)
            if (name == "acme.exe")
                input.executablePath = fromUtf8((folder.path() / "app" / "acme.exe").string());
        input.carriesJar = layout.carriesJar;
        // Left unset by withoutFolder, so the check cannot look at the files, as in "without the
        // folder, only a warning".
        if (layout.folderKnown)
            input.applicationFolder = fromUtf8((folder.path() / "app").string());
        return checkConfiguration(input);
    }

    // Requires the findings to be exactly the expected ones: as many as listed, and each listed
    // one matched by some finding.
    void expectFindings(const char* what, const Findings& findings, const std::vector<Expected>& expected) {
        // Each expectation is searched for on its own, so two entries may be met by one finding;
        // this count is what rejects a finding no entry names. "Any in upper case" lists two
        // findings on the same key, with texts that only their own message holds.
        EXPECT_EQ(findings.size(), expected.size()) << what << ":\n" << describe(findings);
        for (const Expected& e : expected) {
            const bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
                // Sections and keys compare exactly, case included, so an expectation names them
                // as the finding reports them.
                return f.severity == e.severity && f.section == e.section && f.key == e.key &&
                       (f.problem.find(e.text) != std::string::npos || f.fix.find(e.text) != std::string::npos);
            });
            // Names the severity, section, key and text that nothing matched, then lists what the
            // check did find.
            EXPECT_TRUE(found) << what << ": no " << (e.severity == Severity::error ? "error" : "warning") << " ["
                               << toUtf8(e.section) << "] " << toUtf8(e.key) << " with \"" << e.text << "\" in\n"
                               << describe(findings);
        }
    }

    testing::TempFolder folder;
};

// The start of a PE image for `machine`, as far as the loader reads it to refuse another
// machine's library: "MZ", the header's offset at 0x3C, "PE\0\0" and the machine field.
std::string peImageStart(std::uint16_t machine) {
    // 0x40 zero bytes come before the PE header. For peImageStart(0x8664): "PE\0\0" at 0x40 to
    // 0x43, then 0x64 at 0x44 and 0x86 at 0x45, low byte first, then 0x100 zero bytes, 0x146 bytes
    // in all.
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Only the lowest of the four offset bytes is set; the rest stay zero, so the offset reads as
    // 0x40, just past this area.
    bytes[0x3C] = 0x40;
    bytes += std::string("PE\0\0", 4);
    bytes += static_cast<char>(machine & 0xFF);
    bytes += static_cast<char>(machine >> 8);
    return bytes + std::string(0x100, '\0');
}

// Short names keep the case tables narrow; JRE is the section most findings belong to.
constexpr Severity E = Severity::error;
constexpr Severity W = Severity::warning;
constexpr const char16_t* JRE = u"Java Runtime Environment";

TEST_F(ConfigurationCheck, NamesTheLauncherNeverReads) {
    // Cases that add a wrong name insert it beside the right one, as "misspelt key" does before
    // Main Class, so the configuration keeps its main class and the only finding is the one named.
    // Case matters differently in the two sources: "splash SCREEN" passes in the INI file, while
    // "embedded jar" in the block is an error that asks for the exact case. In the last case, the
    // bytes before [Application] keep the launcher from seeing the header, so its key lies before
    // any section, and both findings have an empty section and key.
    const struct {
        const char* what;
        Layout layout;
        std::vector<Expected> expected;
    } cases[] = {
        {"good", Layout(), {}},
        {"near miss of a key",
         Layout().edit("Splash Screen=", "Splash Image="),
         {{E, u"Display", u"Splash Image", "did you mean \"Splash Screen\"?"}}},
        {"misspelt key",
         Layout().edit("Main Class=", "Main Clas=com.x\nMain Class="),
         {{E, JRE, u"Main Clas", "did you mean \"Main Class\"?"}}},
        {"key of another section",
         Layout().edit("Failure Check=Yes", "Failure Check=Yes\nMain Class=x.Y"),
         {{E, u"Application", u"Main Class", "it belongs in [Java Runtime Environment]"}}},
        {"misspelt section",
         Layout().withIni(std::string(kGoodIni) + "[Java Runtime Enviroment]\nJRE Path=C:\\J\n"),
         {{E, u"Java Runtime Enviroment", u"", "did you mean [Java Runtime Environment]?"}}},
        {"wrong case is fine in the INI file", Layout().edit("Splash Screen=", "splash SCREEN="), {}},
        {"append section of an INI-only section",
         Layout().withIni(std::string(kGoodIni) + "[Display+]\nSplash Screen=b\n"),
         {{E, u"Display+", u"", "has no append section"}}},
        {"append section",
         Layout().withIni(std::string(kGoodIni) + "[Java Runtime Environment+]\nVirtual Machine Parameters=-Dx=1\n"),
         {}},
        {"repeated key",
         Layout().edit("Failure Check=Yes", "Failure Check=Yes\nfailure check=No"),
         {{W, u"Application", u"failure check", "reads only the first"}}},
        {"repeated section",
         Layout().withIni(std::string(kGoodIni) + "[application]\nCmd=-x\n"),
         {{W, u"application", u"", "only its first occurrence"}}},
        {"key before every section",
         Layout().withIni("Main Class=a.B\n" + std::string(kGoodIni)),
         {{W, u"", u"Main Class", "before the first section"}}},
        {"block: INI-only section, wrong case, append section",
         Layout().withSettings("[Display]\nSplash Screen=a.bmp\n[Application]\nembedded jar=Yes\n"
                               "[Java Runtime Environment+]\nCmd=x\n"),
         {{E, u"Display", u"", "read from the INI file only"},
          {E, u"Application", u"embedded jar", "did you mean \"Embedded Jar\"? (write it in that case)"},
          {E, u"Java Runtime Environment+", u"", "append sections are read from the INI file only"}}},
        {"block: a header the launcher does not see",
         Layout().withSettings("\xC2\xA0[Application]\nCmd=-x\n"),
         {{W, u"", u"", "the launcher sees no section header there"},
          {W, u"", u"", "\"Cmd=-x\" is ignored: it comes before the first section"}}},
    };
    // Every case runs through the same fixture, one after another; check clears the folder between
    // them.
    for (const auto& c : cases)
        expectFindings(c.what, check(c.layout), c.expected);
}

// An INI file of a hundred thousand sections, each named once, is checked in one pass over them.
// Comparing each name with all before it (the names share a long beginning, as generated ones
// do) took minutes; one pass takes under a second, so the bound leaves room for sanitized builds
// on a shared machine and still fails the quadratic cost.
TEST_F(ConfigurationCheck, ChecksManySectionsInOnePass) {
    // One finding per section is expected, so this is also the expected number of unknown-section
    // findings.
    constexpr int count = 100000;
    std::string ini;
    for (int i = 0; i < count; ++i) {
        // The format gives 47 characters with a six-digit number, 48 with the terminator, e.g.
        // [GeneratedSectionOfTheApplicationNumber000042] for i = 42; every i below 100000 fits in
        // six digits.
        char name[64];
        std::snprintf(name, sizeof name, "[GeneratedSectionOfTheApplicationNumber%06d]\n", i);
        ini += name;
    }
    // The clock covers the whole of check, including writing the INI file and the placeholders.
    const auto start = std::chrono::steady_clock::now();
    const Findings findings = check(Layout().withIni(ini));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // The generated text replaces kGoodIni, so other findings, such as the missing main class,
    // appear as well; only findings whose problem equals this text, not merely contains it, are
    // counted.
    const auto unknown = std::count_if(findings.begin(), findings.end(), [](const Finding& finding) {
        return finding.problem == "the launcher reads no such section";
    });
    // Equality means each generated section drew this finding once: none was missed, and none was
    // taken as a repeat of another.
    EXPECT_EQ(unknown, count);
}

TEST_F(ConfigurationCheck, ValuesTheLauncherDoesNotAccept) {
    // The sizes case mixes refused and accepted values: -Xms0, -Xmx0x40000000 and -Xmx1T add no
    // finding, since hotSpotSize reads them as 0, 1<<30 and 1<<40, while -Xmx0 is still an error
    // because a maximum heap of 0 is refused. On the 32-bit launcher, -Xmx1500m passes, -Xss512m
    // only warns, and adding a Pair Product turns the -Xmx4g error into a warning. The good INI's
    // -Xmx50:256:1024P is a share the launcher reads; %JAVA_OPTS% and --add-modules=java.sql draw
    // nothing.
    const struct {
        const char* what;
        Layout layout;
        std::vector<Expected> expected;
    } cases[] = {
        {"Single Instance is lower case",
         Layout().edit("Failure Check=Yes", "Single Instance=Yes"),
         {{E, u"Application", u"Single Instance", "write \"yes\""}}},
        {"Application Type",
         Layout().edit("Failure Check=Yes", "Application Type=Service"),
         {{E, u"Application", u"Application Type", "write \"service\""}}},
        {"JVM Source of no kind",
         Layout().edit("Modern Runtime Search=Yes", "Modern Runtime Search=Yes\nJVM Source=jre"),
         {{E, JRE, u"JVM Source", "accepts neither"}}},
        {"JVM Type in another case",
         Layout().edit("Modern Runtime Search=Yes", "Modern Runtime Search=Yes\nJVM Type=Server"),
         {{E, JRE, u"JVM Type", "write \"server\""}}},
        {"VM Provider in any case",
         Layout().edit("Modern Runtime Search=Yes", "Modern Runtime Search=Yes\nVM Provider=IBM"),
         {}},
        {"VM Provider unknown",
         Layout().edit("Modern Runtime Search=Yes", "Modern Runtime Search=Yes\nVM Provider=oracle"),
         {{W, JRE, u"VM Provider", "\"jrockit\", \"ibm\""}}},
        {"a flag that means on",
         Layout().edit("Failure Check=Yes", "Failure Check=true"),
         {{E, u"Application", u"Failure Check", "only \"Yes\""}}},
        {"a flag that means off", Layout().edit("Failure Check=Yes", "Failure Check=no"), {}},
        {"shadow",
         Layout().edit("splash.bmp", "splash.bmp\nSplash Screen Shadow=True"),
         {{E, u"Display", u"Splash Screen Shadow", "write \"true\""}}},
        {"version that does not parse",
         Layout().edit("Minimum Version=11", "Minimum Version=eleven"),
         {{E, JRE, u"Minimum Version", "is not a version"}}},
        {"Any in upper case",
         Layout().edit("Maximum Version=any", "Maximum Version=Any"),
         {{E, JRE, u"Maximum Version", "only \"any\" in lower case"},
          {E, JRE, u"Maximum Version", "admits no registered runtime"}}},
        {"preferred versions",
         Layout().edit("Minimum Version=11", "Minimum Version=11\nPreferred versions=17;latest"),
         {{W, JRE, u"Preferred versions", "\"latest\" is not a version"}}},
        {"sizes HotSpot refuses",
         Layout().edit("-Xmx512m", "-Xmx12q -Xms5kb \"-Xmx12.5m\" -Xss2g -Xmx0 -Xmx+5m -Xms0 -Xmx0x40000000 -Xmx1T"),
         {{E, JRE, u"Virtual Machine Parameters", "-Xmx12q: HotSpot refuses it (\"Invalid maximum heap size\")"},
          {E, JRE, u"Virtual Machine Parameters", "-Xms5kb: HotSpot refuses it (\"Invalid initial heap size\")"},
          {E, JRE, u"Virtual Machine Parameters", "-Xmx12.5m: HotSpot refuses"},
          {E, JRE, u"Virtual Machine Parameters",
           "-Xss2g: HotSpot refuses it (\"Invalid thread stack size\"): the "
           "largest stack is 1g"},
          {E, JRE, u"Virtual Machine Parameters",
           "-Xmx0: HotSpot refuses it (\"Invalid maximum heap size\"): the "
           "maximum heap cannot be 0"},
          {E, JRE, u"Virtual Machine Parameters", "-Xmx+5m: HotSpot refuses"}}},
        {"a share the launcher cannot read",
         Layout().edit("-Xmx50:256:1024P", "-Xmx50xP -Xms1:2:3:4T"),
         {{E, JRE, u"Virtual Machine Parameters", "-Xmx50xP: a share of memory holds only digits"},
          {E, JRE, u"Virtual Machine Parameters", "-Xms1:2:3:4T: not a share"}}},
        {"sizes a 32-bit VM cannot have",
         Layout().edit("-Xmx512m", "-Xmx4g -Xms2g -Xss512m -Xmx1500m").on(LauncherKind::windows32),
         {{E, JRE, u"Virtual Machine Parameters", "-Xmx4g: a 32-bit VM refuses it"},
          {E, JRE, u"Virtual Machine Parameters", "-Xms2g: a 32-bit VM cannot reserve it"},
          {W, JRE, u"Virtual Machine Parameters", "-Xss512m: every Java thread reserves 512m"}}},
        {"the same with a Pair Product to hand over to",
         Layout()
             .edit("-Xmx512m", "-Xmx4g")
             .edit("Failure Check=Yes", "Pair Product=acme64.exe")
             .withFiles({"lib/app.jar", "splash.bmp", "acme64.exe"})
             .on(LauncherKind::windows32),
         {{W, JRE, u"Virtual Machine Parameters", "-Xmx4g: a 32-bit VM refuses it (when the 32-bit launcher runs"}}},
        {"sizes of the 64-bit launcher", Layout().edit("-Xmx512m", "-Xmx4g -Xss512m"), {}},
        {"pieces that are no options",
         Layout().edit("-Xmx512m", "-Xmx512m \u201C-Dplanner.mode=demo\u201D Dplain %JAVA_OPTS%"),
         {{E, JRE, u"Virtual Machine Parameters", "write it with plain quotes"},
          {E, JRE, u"Virtual Machine Parameters", "Dplain: not an option"}}},
        {"module options in the java command's two pieces",
         Layout().edit("-Xmx512m",
                       "-Xmx512m --add-opens java.base/java.lang=ALL-UNNAMED --add-modules=java.sql --add-exports"),
         {{E, JRE, u"Virtual Machine Parameters",
           "--add-opens java.base/java.lang=ALL-UNNAMED: all runtimes refuse it (\"Unrecognized option: "
           "--add-opens\")"},
          {E, JRE, u"Virtual Machine Parameters", "write --add-exports=..."}}},
        {"an Upgrade Code that is no GUID",
         Layout().edit("{5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}", "{}"),
         {{W, u"Product Information", u"Upgrade Code", "\"{}\" is not a GUID"}}},
        {"an empty Upgrade Code",
         Layout().edit("{5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}", ""),
         {{W, u"Product Information", u"Upgrade Code", "the code is empty"}}},
        {"a GUID without braces",
         Layout().edit("{5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}", "5c1d9e2a-7b3f-4a60-9c8d-e1f203a4b5c6"),
         {}},
        {"a main class that is a file",
         Layout().edit("com.acme.Main", "com/acme/Main.class"),
         {{E, JRE, u"Main Class", "is not a class name"}}},
    };
    for (const auto& c : cases)
        expectFindings(c.what, check(c.layout), c.expected);
}

TEST_F(ConfigurationCheck, WhatTheLaunchNeedsFromTheFolder) {
    // Inserts Class Data Sharing=Yes and keeps the line it anchors on, so edits applied later to
    // sharing still find their text.
    const Layout sharing =
        Layout().edit("Modern Runtime Search=Yes\n", "Modern Runtime Search=Yes\nClass Data Sharing=Yes\n");
    // In "pieces that match nothing", lib\app.jar is told to begin with a backslash, while
    // /lib/app.jar, the empty piece and C:\Shared\x.jar outside the folder add no finding. The
    // splash picture is judged by its bytes: the BM placeholder passes for the launcher's own
    // window and a PNG does not; with Preffer Native Splash Screen=Yes, spelt as the key is, the
    // reverse holds. A private runtime is marked by jre/bin/java.dll, and the machine field of a
    // jvm.dll built by peImageStart is compared with the launcher's.
    const struct {
        const char* what;
        Layout layout;
        std::vector<Expected> expected;
    } cases[] = {
        {"no main class",
         Layout().edit("Main Class=com.acme.Main\n", ""),
         {{E, JRE, u"Main Class", "Main class was not specified in INI file."}}},
        {"no class path",
         Layout().edit("Class Path=\\lib\\*.jar\n", ""),
         {{E, u"Class Path", u"Class Path", "Java Class Path was not specified"}}},
        {"the embedded jar is the class path",
         Layout().edit("Class Path=\\lib\\*.jar\n", "").edit("Failure Check=Yes", "Embedded Jar=Yes").withJar(true),
         {}},
        {"Embedded Jar on an executable without one, and no other class path",
         Layout().edit("Class Path=\\lib\\*.jar\n", "").edit("Failure Check=Yes", "Embedded Jar=Yes").withJar(false),
         {{E, u"Application", u"Embedded Jar", "acme.exe carries no jar"}}},
        {"Embedded Jar on an executable without one, beside other jars",
         Layout().edit("Failure Check=Yes", "Embedded Jar=Yes").withJar(false),
         {{W, u"Application", u"Embedded Jar", "--jar"}}},
        {"pieces that match nothing",
         Layout().edit("\\lib\\*.jar", "\\lib\\*.jar;lib\\app.jar;/lib/app.jar;\\missing\\*.jar;;C:\\Shared\\x.jar"),
         {{W, u"Class Path", u"Class Path", "begin it with \"\\\""},
          {W, u"Class Path", u"Class Path", "\"\\missing\\*.jar\" matches nothing"}}},
        {"every piece matches nothing",
         Layout().withFiles({"splash.bmp"}),
         {{W, u"Class Path", u"Class Path", "matches nothing"},
          {E, u"Class Path", u"Class Path", "no piece names anything"}}},
        {"missing splash picture",
         Layout().withFiles({"lib/app.jar"}),
         {{E, u"Display", u"Splash Screen", "empty, invisible splash window"}}},
        {"a PNG splash picture",
         Layout().withContent("splash.bmp", std::string("\x89PNG\r\n\x1A\n", 8)),
         {{E, u"Display", u"Splash Screen",
           "holds a PNG picture, which the launcher's own splash window does not read"}}},
        {"a PNG splash picture the runtime's splash shows",
         Layout()
             .edit("splash.bmp", "splash.bmp\nPreffer Native Splash Screen=Yes")
             .withContent("splash.bmp", std::string("\x89PNG\r\n\x1A\n", 8)),
         {}},
        {"a metafile the runtime's splash does not read",
         Layout()
             .edit("splash.bmp", "splash.bmp\nPreffer Native Splash Screen=Yes")
             .withContent("splash.bmp", "\xD7\xCD\xC6\x9A"),
         {{E, u"Display", u"Splash Screen", "holds a Windows metafile, which the runtime's splash library"}}},
        {"a BMP the runtime's splash does not read",
         Layout().edit("splash.bmp", "splash.bmp\nPreffer Native Splash Screen=Yes").withContent("splash.bmp", "BM"),
         {{E, u"Display", u"Splash Screen", "holds a BMP picture, which the runtime's splash library"}}},
        {"a metafile and an icon the launcher's window shows",
         Layout().edit("Failure Check=Yes", "Failure Check=Yes").withContent("splash.bmp", "\xD7\xCD\xC6\x9A"),
         {}},
        {"a text that is no picture",
         Layout().withContent("splash.bmp", "splash"),
         {{E, u"Display", u"Splash Screen", "holds no picture format it knows"}}},
        {"the Linux launcher has no splash window of its own",
         Layout()
             .edit("\\lib\\*.jar", "lib/*.jar")
             .edit("Modern Runtime Search=Yes", "Use JAVA_HOME=Yes")
             .withContent("splash.bmp", std::string("\x89PNG\r\n\x1A\n", 8))
             .on(LauncherKind::linux),
         {}},
        {"splash picture in a folder",
         Layout().edit("splash.bmp", "images\\splash.bmp").withFiles({"lib/app.jar", "images/splash.bmp"}),
         {}},
        {"a splash picture and a pair product from the launcher's folder, written as class path pieces are",
         Layout()
             .edit("splash.bmp", "\\images\\splash.bmp")
             .edit("Failure Check=Yes", "Pair Product=\\acme64.exe")
             .withFiles({"lib/app.jar", "images/splash.bmp", "acme64.exe"}),
         {}},
        {"drive-relative files",
         Layout().edit("splash.bmp", "C:splash.bmp").edit("Failure Check=Yes", "Pair Product=D:acme64.exe"),
         {{E, u"Display", u"Splash Screen", "shows no splash screen"},
          {E, u"Application", u"Pair Product",
           "write the file's name relative to the launcher's folder (acme64.exe)"}}},
        {"relative JRE Path",
         Layout().edit("Main Class=", "JRE Path=runtime\nMain Class="),
         {{W, JRE, u"JRE Path", "Override WorkingDir=Yes"}}},
        {"relative JRE Path from the launcher's folder",
         Layout()
             .edit("Main Class=", "JRE Path=runtime\nMain Class=")
             .edit("Failure Check=Yes", "Override WorkingDir=yes"),
         {}},
        {"an empty Maximum Version",
         Layout().edit("Maximum Version=any\n", ""),
         {{E, JRE, u"Maximum Version", "an empty Maximum Version admits no registered runtime"}}},
        {"an empty Maximum Version beside a private runtime",
         Layout().edit("Maximum Version=any\n", "").withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"}),
         {}},
        {"a 64-bit private runtime beside the 32-bit launcher",
         Layout()
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"})
             .withContent("jre/bin/server/jvm.dll", peImageStart(0x8664))
             .on(LauncherKind::windows32),
         {{E, JRE, u"JRE Path", "64-bit launcher (vesk64.exe)"}}},
        {"a 32-bit private runtime beside the 64-bit launcher",
         Layout()
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"})
             .withContent("jre/bin/client/jvm.dll", peImageStart(0x014C))
             .withContent("jre/bin/server/jvm.dll", peImageStart(0x014C)),
         {{E, JRE, u"JRE Path", "errno = 193"}}},
        {"a private runtime of the launcher's machine",
         Layout()
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"})
             .withContent("jre/bin/server/jvm.dll", peImageStart(0x8664)),
         {}},
        {"a 64-bit private runtime beside a Pair Product, which never takes it over",
         Layout()
             .edit("Failure Check=Yes", "Pair Product=acme64.exe")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll", "acme64.exe"})
             .withContent("jre/bin/server/jvm.dll", peImageStart(0x8664))
             .on(LauncherKind::windows32),
         {{E, JRE, u"JRE Path", "the Pair Product is never started for the private runtime"}}},
        {"a Linux runtime beside a Windows launcher",
         Layout()
             .edit("Maximum Version=any\n", "")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/lib/libjava.so", "jre/lib/server/libjvm.so"}),
         {{E, JRE, u"Maximum Version", "an empty Maximum Version admits no registered runtime"},
          {W, u"", u"", "it holds a runtime for Linux"}}},
        {"a Windows runtime beside the Linux launcher",
         Layout()
             .edit("\\lib\\*.jar", "lib/*.jar")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"})
             .on(LauncherKind::linux),
         {{E, JRE, u"JRE Path", "no registry"}, {W, u"", u"", "it holds a runtime for Windows"}}},
        {"Java 11 and later without today's registry keys",
         Layout().edit("Modern Runtime Search=Yes\n", ""),
         {{E, JRE, u"Modern Runtime Search", "excludes every runtime of the classic registry keys"}}},
        {"Java 8 from the classic keys",
         Layout().edit("Modern Runtime Search=Yes\n", "").edit("Minimum Version=11", "Minimum Version=1.8"),
         {}},
        {"JAVA_HOME may be today's runtime", Layout().edit("Modern Runtime Search=Yes", "Use JAVA_HOME=Yes"), {}},
        {"bounds that cross",
         Layout().edit("Maximum Version=any", "Maximum Version=1.8"),
         {{E, JRE, u"Minimum Version", "lies above the Maximum Version"}}},
        {"bounds that cross beside a private runtime",
         Layout()
             .edit("Maximum Version=any", "Maximum Version=1.8")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"}),
         {{W, JRE, u"Minimum Version", "the launch takes the private runtime today"}}},
        {"bounds that cross with a JRE Path",
         Layout()
             .edit("Maximum Version=any", "Maximum Version=1.8")
             .edit("Main Class=", "JRE Path=C:\\Java\nMain Class="),
         {{W, JRE, u"Minimum Version", "the JRE Path's runtime"}}},
        {"without the folder, only a warning",
         Layout().edit("Maximum Version=any\n", "").withFiles({}).withoutFolder(),
         {{W, JRE, u"Maximum Version", "unless a private runtime is shipped"}}},
        {"Linux launcher without a runtime",
         Layout().edit("\\lib\\*.jar", "lib/*.jar").on(LauncherKind::linux),
         {{E, JRE, u"JRE Path", "no registry"}}},
        {"Linux launcher with a private runtime",
         Layout()
             .edit("\\lib\\*.jar", "lib/*.jar")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/lib/libjava.so"})
             .on(LauncherKind::linux),
         {}},
        {"Linux launcher with JAVA_HOME and no Maximum Version",
         Layout()
             .edit("\\lib\\*.jar", "lib/*.jar")
             .edit("Modern Runtime Search=Yes", "Use JAVA_HOME=Yes")
             .edit("Maximum Version=any\n", "")
             .on(LauncherKind::linux),
         {{E, JRE, u"Maximum Version", "nor the one JAVA_HOME names"}}},
        {"Linux launcher with JAVA_HOME",
         Layout()
             .edit("\\lib\\*.jar", "lib/*.jar")
             .edit("Modern Runtime Search=Yes", "Use JAVA_HOME=Yes")
             .on(LauncherKind::linux),
         {}},
        {"Class Data Sharing with Java 13 and later admitted", sharing, {}},
        {"Class Data Sharing where the search admits nothing newer than Java 12",
         Layout()
             .edit("Maximum Version=any", "Maximum Version=12")
             .edit("Modern Runtime Search=Yes\n", "Modern Runtime Search=Yes\nClass Data Sharing=yes\n"),
         {{W, JRE, u"Class Data Sharing", "admits no runtime newer than Java 12"}}},
        {"Class Data Sharing with a private Java 11",
         Layout()
             .edit("Modern Runtime Search=Yes\n", "Class Data Sharing=Yes\n")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"})
             .withContent("jre/release", "JAVA_VERSION=\"11.0.2\"\n"),
         {{W, JRE, u"Class Data Sharing", "the runtime it takes is Java 11.0.2"}}},
        {"Class Data Sharing with a private Java 17",
         Layout()
             .edit("Modern Runtime Search=Yes\n", "Class Data Sharing=Yes\n")
             .withFiles({"lib/app.jar", "splash.bmp", "jre/bin/java.dll"})
             .withContent("jre/release", "JAVA_VERSION=\"17.0.2\"\n"),
         {}},
        {"Class Data Sharing with the launcher's folder on the class path",
         sharing.edit("Failure Check=Yes", "Override WorkingDir=Yes"),
         {{W, JRE, u"Class Data Sharing", "(Override WorkingDir adds the launcher's folder)"}}},
        {"the same with the executable's jar in place of the folder",
         sharing.edit("Failure Check=Yes", "Override WorkingDir=Yes\nEmbedded Jar=Yes").withJar(true),
         {}},
        {"Class Data Sharing with a folder of classes on the class path",
         sharing.edit("\\lib\\*.jar", "\\lib\\*.jar;\\classes")
             .withFiles({"lib/app.jar", "splash.bmp", "classes/com/acme/Main.class"}),
         {{W, JRE, u"Class Data Sharing", "put the folder's classes in a jar"}}},
    };
    // With the bounds crossed, 11 above 1.8, the error becomes a warning when a private runtime or
    // a JRE Path is there to launch. The private Java 11 case also drops Modern Runtime Search
    // without drawing the error that "Java 11 and later without today's registry keys" gets. Its
    // version comes from the JAVA_VERSION line of jre/release, where 17.0.2 passes for Class Data
    // Sharing and 11.0.2 is warned.
    for (const auto& c : cases)
        expectFindings(c.what, check(c.layout), c.expected);
}

// A Windows launcher finds its files whatever the case of their names, also when the check runs
// where the file system tells case apart; the Linux launcher does not.
TEST_F(ConfigurationCheck, MatchesNamesAsTheLauncherSystemDoes) {
    // For a Windows launcher, names match the files whatever their case, here even for the private
    // runtime under JRE/Bin/Server, whose 32-bit jvm.dll still draws the errno = 193 error beside
    // the 64-bit launcher. The Linux case writes names in a case other than the files' and gets
    // the class path findings plus the splash error, since Splash.bmp is not splash.bmp there.
    const struct {
        const char* what;
        Layout layout;
        std::vector<Expected> expected;
    } cases[] = {
        {"a class path piece in other case",
         Layout().edit("\\lib\\*.jar", "\\Lib\\Planner.jar").withFiles({"lib/planner.jar", "splash.bmp"}),
         {}},
        {"a wildcard piece in other case",
         Layout().edit("\\lib\\*.jar", "\\LIB\\*.Jar").withFiles({"lib/app.JAR", "splash.bmp"}),
         {}},
        {"a splash picture and a pair product in other case",
         Layout()
             .edit("splash.bmp", "Images\\Splash.BMP")
             .edit("Failure Check=Yes", "Pair Product=Acme64.EXE")
             .withFiles({"lib/app.jar", "images/splash.bmp", "acme64.exe"}),
         {}},
        {"a private runtime folder in other case",
         Layout()
             .withFiles({"lib/app.jar", "splash.bmp", "JRE/Bin/java.DLL"})
             .withContent("JRE/Bin/Server/JVM.dll", peImageStart(0x014C)),
         {{E, JRE, u"JRE Path", "errno = 193"}}},
        {"still nothing where no name matches",
         Layout().edit("\\lib\\*.jar", "\\Lib\\Planner.jar").withFiles({"lib/other.jar", "splash.bmp"}),
         {{W, u"Class Path", u"Class Path", "\"\\Lib\\Planner.jar\" matches nothing"},
          {E, u"Class Path", u"Class Path", "no piece names anything"}}},
        {"the Linux launcher tells case apart",
         Layout()
             .edit("\\lib\\*.jar", "Lib/Planner.jar")
             .edit("Modern Runtime Search=Yes", "Use JAVA_HOME=Yes")
             .edit("splash.bmp", "Splash.bmp")
             .withFiles({"lib/planner.jar", "splash.bmp"})
             .on(LauncherKind::linux),
         {{W, u"Class Path", u"Class Path", "\"Lib/Planner.jar\" matches nothing"},
          {E, u"Class Path", u"Class Path", "no piece names anything"},
          {E, u"Display", u"Splash Screen", "empty, invisible splash window"}}},
    };
    for (const auto& c : cases)
        expectFindings(c.what, check(c.layout), c.expected);
}

// A class file naming itself `name`, extending `superName`, with one method of each
// (access, name, descriptor): what the check reads of a loose class.
std::string classFile(const std::string& name, const std::string& superName,
                      const std::vector<std::tuple<std::uint16_t, std::string, std::string>>& methods) {
    std::string bytes("\xCA\xFE\xBA\xBE\x00\x00\x00\x3D", 8);
    // Appends value as two bytes, high byte first, as the class file format stores them: u16(0x21)
    // appends 0x00, then 0x21. Bits above 0xFFFF are dropped.
    const auto u16 = [&](std::size_t value) {
        bytes += static_cast<char>((value >> 8) & 0xFF);
        bytes += static_cast<char>(value & 0xFF);
    };
    // The constant pool's texts in order: the class name, the superclass name, then each method's
    // name and descriptor. The two names sit at pool indices 2 and 4, and element i from 2 on sits
    // at index i + 3.
    std::vector<std::string> texts{name, superName};
    for (const auto& [access, methodName, descriptor] : methods) {
        texts.push_back(methodName);
        texts.push_back(descriptor);
    }
    // 1: this class, 2: its name; 3: the superclass, 4: its name; then each text as UTF-8.
    u16(5 + texts.size() - 2);
    // The two class names take two entries each: a Class entry pointing at the next index, 2 for i
    // = 0 and 4 for i = 1, then the Utf8 text with its two-byte length. The count written before
    // is one more than the entries, as the format counts: one method gives 6 entries and a count
    // of 7.
    for (std::size_t i = 0; i < 2; ++i) {
        bytes += '\x07';
        u16(2 * i + 2);
        bytes += '\x01';
        u16(texts[i].size());
        bytes += texts[i];
    }
    // Method names and descriptors follow as Utf8 entries 5, 6 and so on.
    for (std::size_t i = 2; i < texts.size(); ++i) {
        bytes += '\x01';
        u16(texts[i].size());
        bytes += texts[i];
    }
    u16(0x21); // public super
    // This class is entry 1 and its superclass entry 3, the two Class entries written above.
    u16(1);
    u16(3);
    u16(0); // interfaces
    u16(0); // fields
    u16(methods.size());
    // Name and descriptor indices advance together: the first method's are 5 and 6, the second's 7
    // and 8, matching the order in which texts received them.
    std::size_t text = 5;
    for (const auto& method : methods) {
        u16(std::get<0>(method));
        u16(text++);
        u16(text++);
        // No method attributes, so the methods carry no code; only access, name and descriptor are
        // given.
        u16(0);
    }
    u16(0); // attributes
    return bytes;
}

// The main class as the application's files hold it: in a real jar (the end-to-end probes, as
// javac and jar make them) or as loose classes in a class path folder.
TEST_F(ConfigurationCheck, ReadsTheMainClassFromTheApplicationsFiles) {
#ifndef VESK_PROBES_JAR
    // Without the macro giving the probe jar's path, the test is reported as skipped rather than
    // passed.
    GTEST_SKIP() << "built without the Java probes";
#else
    // Reads the whole jar as bytes; an unreadable path leaves probes empty, and the assertion
    // stops the test there.
    std::ifstream in(VESK_PROBES_JAR, std::ios::binary);
    const std::string probes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(probes.empty());
    // Replaces the one-byte lib/app.jar placeholder with the real jar, so the check can look
    // inside it.
    const Layout jar = Layout().withContent("lib/app.jar", probes);
    // Keeps Failure Check and adds Single Instance in the lower case the launcher accepts; only
    // with it does a missing secondaryMain draw a warning.
    const std::string single = "Failure Check=Yes\nSingle Instance=yes";
    // Access flags public (0x0001) and static (0x0008); the non-static case passes 0x0001 alone.
    constexpr std::uint16_t publicStatic = 0x0009;
    const std::string args = "([Ljava/lang/String;)";
    // The class path becomes the \classes folder and lib/app.jar is no longer written, so the main
    // class can come only from loose class files; Single Instance is on, so a missing
    // secondaryMain is reported.
    const Layout loose = Layout()
                             .edit("\\lib\\*.jar", "\\classes")
                             .edit("Failure Check=Yes", single)
                             .withFiles({"splash.bmp", "classes/x"});
    // "a class that names no jar's entry" uses the default layout, whose lib/app.jar is the
    // one-byte placeholder, so a jar that cannot be read draws no finding. Loose classes are
    // followed up their superclass chain; a missing superclass or a truncated class file also
    // draws nothing, while no class file for the main class is an error unless some class path
    // piece lies outside the folder. The missing class is named with slashes, as vesk/e2e/Hello2.
    const struct {
        const char* what;
        Layout layout;
        std::vector<Expected> expected;
    } cases[] = {
        {"a main class the jar does not hold",
         jar.edit("com.acme.Main", "vesk.e2e.Hello2"),
         {{E, JRE, u"Main Class", "Could not find the main class vesk/e2e/Hello2."}}},
        {"a void secondaryMain",
         jar.edit("com.acme.Main", "vesk.e2e.instance.VoidSecondary").edit("Failure Check=Yes", single),
         {}},
        {"an int secondaryMain",
         jar.edit("com.acme.Main", "vesk.e2e.instance.IntSecondary").edit("Failure Check=Yes", single),
         {}},
        {"no secondaryMain",
         jar.edit("com.acme.Main", "vesk.e2e.instance.NoSecondary").edit("Failure Check=Yes", single),
         {{W, u"Application", u"Single Instance", "wait, hidden, until the first instance ends"}}},
        {"no secondaryMain without Single Instance", jar.edit("com.acme.Main", "vesk.e2e.instance.NoSecondary"), {}},
        {"a class that names no jar's entry, in a jar that cannot be read", Layout(), {}},
        {"a class in a folder of the class path",
         loose.withContent("classes/com/acme/Main.class", classFile("com/acme/Main", "java/lang/Object",
                                                                    {{publicStatic, "secondaryMain", args + "V"}})),
         {}},
        {"a secondaryMain that is not static",
         loose.withContent("classes/com/acme/Main.class",
                           classFile("com/acme/Main", "java/lang/Object", {{0x0001, "secondaryMain", args + "V"}})),
         {{W, u"Application", u"Single Instance", "com.acme.Main has no static secondaryMain"}}},
        {"a secondaryMain of another signature",
         loose.withContent("classes/com/acme/Main.class", classFile("com/acme/Main", "java/lang/Object",
                                                                    {{publicStatic, "secondaryMain", args + "J"}})),
         {{W, u"Application", u"Single Instance", "no static secondaryMain"}}},
        {"a secondaryMain its superclass declares",
         loose.withContent("classes/com/acme/Main.class", classFile("com/acme/Main", "com/acme/Base", {}))
             .withContent("classes/com/acme/Base.class", classFile("com/acme/Base", "java/lang/Object",
                                                                   {{publicStatic, "secondaryMain", args + "I"}})),
         {}},
        {"a superclass that is not there: nothing is said",
         loose.withContent("classes/com/acme/Main.class", classFile("com/acme/Main", "com/acme/Base", {})),
         {}},
        {"a class file that cannot be read: nothing is said",
         loose.withContent("classes/com/acme/Main.class", "\xCA\xFE\xBA\xBE"),
         {}},
        {"a main class in no folder",
         loose.withContent("classes/com/acme/Other.class", classFile("com/acme/Other", "java/lang/Object", {})),
         {{E, JRE, u"Main Class", "Could not find the main class com/acme/Main."}}},
        {"a class path piece outside the folder may hold it",
         loose.edit("\\classes", "\\classes;C:\\Shared\\x.jar")
             .withContent("classes/com/acme/Other.class", classFile("com/acme/Other", "java/lang/Object", {})),
         {}},
    };
    for (const auto& c : cases)
        expectFindings(c.what, check(c.layout), c.expected);
#endif
}

// The executable's block is read only when the INI file's Upgrade Code unlocks it; when it does
// not, the main class that only the block gives is missing, and the check says why.
TEST_F(ConfigurationCheck, SaysWhyTheBuiltInBlockStaysLocked) {
    // The block gives only a main class and is locked with the same Upgrade Code kGoodIni carries
    // and the text key-text; on failure, putSettingsBlock's error is shown.
    ResourceTree tree;
    std::string error;
    ASSERT_TRUE(putSettingsBlock(tree, u"[Java Runtime Environment]\r\nMain Class=com.acme.Main\r\n",
                                 "{5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}", "key-text", error))
        << error;
    // With the INI file's main class gone, only an unlocked block supplies it, so each case shows
    // whether the block was read.
    const Layout withoutMainClass = Layout().edit("Main Class=com.acme.Main\n", "");
    // In "misspelt section", the Upgrade Code error is filed under [Product Information] even
    // though the file's header reads [Product Info]. Without an INI file, the missing file and the
    // locked block come with the missing class path and a Maximum Version that admits no
    // registered runtime.
    const struct {
        const char* what;
        Layout layout;
        std::vector<Expected> expected;
    } cases[] = {
        {"unlocked", withoutMainClass, {}},
        {"wrong code",
         withoutMainClass.edit("{5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}", "{U-2}"),
         {{E, u"Product Information", u"Upgrade Code", "does not unlock the built-in settings block of acme.exe"},
          {E, JRE, u"Main Class", "it stays locked"}}},
        {"misspelt section",
         withoutMainClass.edit("[Product Information]", "[Product Info]"),
         {{E, u"Product Information", u"Upgrade Code", "rename [Product Info] to [Product Information]"},
          {E, u"Product Info", u"", "did you mean [Product Information]?"},
          {E, JRE, u"Main Class", "it stays locked"}}},
        {"no INI file",
         Layout().withIni(""),
         {{E, u"", u"", "no such file"},
          {E, u"", u"", "no INI file gives the Upgrade Code"},
          {E, u"Class Path", u"Class Path", "no class path"},
          {E, JRE, u"Maximum Version", "admits no registered runtime"},
          {E, JRE, u"Main Class", "it stays locked"}}},
    };
    for (const auto& c : cases)
        expectFindings(c.what, check(c.layout, &tree), c.expected);
}

// The names of an INI file and their lines, in each encoding and with each line end the profile
// reader takes.
TEST(IniListing, ListsNamesAsTheProfileReaderSeesThem) {
    const std::string text = "k=0\r; [Comment]\r\n [Display] \nSplash Image = a\r\n\tno value\n[open\n";
    // UTF-16 little-endian: the FF FE byte-order mark, then each code unit low byte first; every
    // character of text is ASCII, so each becomes its byte followed by a zero.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : fromUtf8(text)) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    // The same text as plain bytes, after the UTF-8 byte-order mark and in UTF-16 must give the
    // same names and line numbers.
    for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, utf16}) {
        const std::vector<IniSectionLines> sections = listIniText(bytes);
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0].name, u"");
        EXPECT_EQ(sections[0].keys.at(0).name, u"k");
        EXPECT_EQ(sections[1].name, u"Display");
        EXPECT_EQ(sections[1].line, 3u);
        ASSERT_EQ(sections[1].keys.size(), 3u);
        EXPECT_EQ(sections[1].keys[0].name, u"Splash Image");
        EXPECT_EQ(sections[1].keys[0].line, 4u);
        EXPECT_FALSE(sections[1].keys[1].hasEquals);
        EXPECT_EQ(sections[1].keys[2].name, u"[open"); // no "]": an ordinary line
    }
}

// The cases take digits or 0x hex, alone or with a binary suffix, shown as 1g, 64M, 2097152K and
// 1T, e.g. 2097152K is 2097152 << 10. The rest yield nullopt: a sign, a fraction, a two-letter
// suffix, a leading space, an empty text, and values past 64 bits, such as 2^64 itself or
// 17179869184g, which is 2^34 times 2^30.
TEST(HotSpotSize, ReadsAsHotSpotReads) {
    const struct {
        const char16_t* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {u"1g", 1ull << 30},
        {u"64M", 64ull << 20},
        {u"2097152K", 2097152ull << 10},
        {u"0x40000000", 1ull << 30},
        {u"0", 0},
        {u"1T", 1ull << 40},
        {u"12q", std::nullopt},
        {u"", std::nullopt},
        {u"-1", std::nullopt},
        {u"+5m", std::nullopt},
        {u"5kb", std::nullopt},
        {u"12.5m", std::nullopt},
        {u"18446744073709551616", std::nullopt},
        {u"17179869184g", std::nullopt},
        {u" 5m", std::nullopt},
    };
    // Comparing optionals checks both whether a text parses and its value; the text is printed to
    // name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(hotSpotSize(c.text), c.bytes) << toUtf8(c.text);
}

} // namespace
} // namespace vesk::pack
