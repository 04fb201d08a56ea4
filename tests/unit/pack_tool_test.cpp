// The vesk-pack program itself: its refusals (message, exit code, nothing written, the input
// untouched) and a whole build read back by its show command.
#include "pack/manifest.h"
#include "pack/pe_image.h"
#include "pack/version_info.h"
#include "pack_fixtures.h"
#include "resources/resource_ids.h"
#include "temp_folder.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

namespace vesk::pack {
namespace {

using testing::readBytes;
using testing::writeBytes;

// Outcome of one run of the tool: how it ended, and the text of whichever single stream runTool
// chose to capture.
struct ToolRun {
    // The process's exit status, or -1 when it did not end through a normal exit (for instance,
    // when a signal killed it).
    int exitCode;
    std::string output; // standard output, or standard error when asked for
};

// Wraps text in single quotes for a POSIX shell, where nothing inside is special. Each embedded
// quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs the built vesk-pack binary through the shell with every argument quoted, and waits for it
// to end. Only one of its two output streams is captured; the other is thrown away.
ToolRun runTool(const std::vector<std::string>& arguments, bool standardError = true) {
    std::string command = quoted(VESK_PACK_TOOL);
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    // Redirections apply left to right. "2>&1" first points standard error at the pipe, then
    // ">/dev/null" moves only standard output away, so the pipe carries standard error alone.
    // Otherwise standard error is discarded and standard output is read.
    command += standardError ? " 2>&1 >/dev/null" : " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0, which is at end of stream or on an error. The loop does not
    // tell these two apart.
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    // pclose waits for the shell and returns its wait status, which still has to be decoded with
    // the wait macros.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A small icon file: one 16 x 16 image (a DIB header and its pixels).
Bytes smallIcon() {
    Bytes icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    // Size of the image data: a 40-byte DIB header, 16 x 16 pixels of 4 bytes each (1024), and a
    // 64-byte mask, giving 1128.
    appendU32(icon, 40 + 16 * 16 * 4 + 64);
    // The image data starts right after the 22 header bytes written so far (14 + 4 + 4).
    appendU32(icon, 22);
    appendU32(icon, 40);
    appendU32(icon, 16);
    // The DIB height is twice the 16-pixel icon height, covering both the colour pixels and the
    // mask that follows them.
    appendU32(icon, 32);
    appendU16(icon, 1);
    appendU16(icon, 32);
    // Pads the rest of the pixels and the mask with zeros, up to 22 + 1128 = 1150 bytes in total.
    icon.resize(22 + 40 + 16 * 16 * 4 + 64, 0);
    return icon;
}

// Each test gets a fresh temporary folder holding three files: a copy of the x86-64 launcher as
// vesk.exe, app.ico and a minimal settings.ini. The folder's file counts in the tests start from
// these three.
class PackTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // With no Windows launcher built, the tests that need one are skipped rather than failed.
        if (!std::filesystem::exists(VESK_LAUNCHER_X86_64))
            GTEST_SKIP() << VESK_LAUNCHER_X86_64 << " is not built here";
        // The pristine launcher bytes are kept, so later checks can prove the input file was left
        // byte for byte unchanged.
        launcher = readBytes(VESK_LAUNCHER_X86_64);
        input = (folder.path() / "vesk.exe").string();
        output = (folder.path() / "app.exe").string();
        writeBytes(input, launcher);
        writeBytes(folder.path() / "app.ico", smallIcon());
        folder.write("settings.ini", "[Java Runtime Environment]\nMain Class=app.Main\n");
    }
    // Full path of a file inside the temporary folder. The file does not need to exist.
    std::string path(const char* name) const { return (folder.path() / name).string(); }

    testing::TempFolder folder;
    Bytes launcher;
    std::string input, output;
};

// Every refusal must give the expected exit code and message, leave the input untouched, write no
// output and leave no stray file. The folder must hold just its five files: the three from SetUp,
// cut.ico and latin1.ini.
TEST_F(PackTool, RefusesWhatItCannotHonourAndWritesNothing) {
    PeImage image;
    std::string error;
    // The launcher is parsed only to learn where its headers and data directory lie, so single
    // fields can be patched below.
    ASSERT_TRUE(readPeImage(launcher, image, error));
    // Copies the launcher with one data directory entry rewritten (each entry is 8 bytes, the RVA
    // then the size) and grow zero bytes appended at the end.
    const auto withDirectory = [&](std::size_t index, std::uint32_t rva, std::uint32_t size, std::size_t grow) {
        Bytes changed = launcher;
        writeU32(changed, image.dataDirectoryOffset + index * 8, rva);
        writeU32(changed, image.dataDirectoryOffset + index * 8 + 4, size);
        changed.resize(changed.size() + grow, 0);
        return changed;
    };
    // The import directory among the resources (merged sections) and no spare section header.
    Bytes importsAmongResources = withDirectory(1, image.directory(kResourceDirectory).rva + 0x40, 16, 0);
    // Makes the first byte of the header slot right after the last section header nonzero, so that
    // slot no longer reads as free.
    importsAmongResources[image.sectionTableOffset + image.sections.size() * kSectionHeaderSize] = '.';
    const Bytes icon = smallIcon();
    const std::vector<std::string> settings = {"--settings", path("settings.ini"), "--upgrade-code"};
    // Exit code 1 marks an input the tool refuses; exit code 2 marks misuse of the command line,
    // such as unknown, repeated or malformed options. The message only has to appear somewhere in
    // the captured standard error.
    const struct {
        const char* what;
        Bytes inputFile;
        std::vector<std::string> options;
        int exitCode;
        const char* message;
    } cases[] = {
        {"truncated PE", Bytes(launcher.data(), launcher.data() + launcher.size() / 2), {}, 1, "truncated PE image"},
        {"not a PE", Bytes(1000, 'x'), {}, 1, "not a PE image"},
        {"no resource section", withDirectory(kResourceDirectory, 0, 0, 0), {}, 1, "has no resource section"},
        {"signed",
         withDirectory(kCertificateDirectory, static_cast<std::uint32_t>(launcher.size()), 16, 16),
         {},
         1,
         "sign after build"},
        {"data after the sections", withDirectory(0, 0, 0, 100), {}, 1, "after its sections"},
        {"imports among the resources",
         importsAmongResources,
         {},
         1,
         "keeps the import directory among the resources, and its headers have no room"},
        {"shared resource tables",
         testing::imageWithResources(testing::sharedResourceTables(1000)),
         {},
         1,
         "a table is reached twice"},
        {"icon cut short", launcher, {"--icon", path("cut.ico")}, 1, "damaged icon file"},
        {"icon missing", launcher, {"--icon", path("absent.ico")}, 1, "cannot read"},
        {"non-ASCII upgrade code",
         launcher,
         {"--settings", path("settings.ini"), "--upgrade-code", "Caf\xC3\xA9"},
         1,
         "printable ASCII"},
        {"non-ASCII key text",
         launcher,
         {"--settings", path("settings.ini"), "--upgrade-code", "{A}", "--key-text", "\xC3\xA4"},
         1,
         "printable ASCII"},
        {"settings not UTF-8",
         launcher,
         {"--settings", path("latin1.ini"), "--upgrade-code", "{A}"},
         1,
         "not valid UTF-8"},
        {"jar that is no zip", launcher, {"--jar", path("settings.ini")}, 1, "settings.ini: "},
        {"control character in the description",
         launcher,
         {"--description", "Acme\x07Planner"},
         1,
         "--description holds U+0007, which XML cannot carry"},
        {"U+FFFF in the product name, the description's default",
         launcher,
         {"--product-name", "Acme\xEF\xBF\xBF"},
         1,
         "--product-name holds U+FFFF"},
        {"malformed version", launcher, {"--file-version", "1.2.x"}, 2, "--file-version \"1.2.x\""},
        {"settings without upgrade code", launcher, {"--settings", path("settings.ini")}, 2, "go together"},
        {"unknown option", launcher, {"--colour", "red"}, 2, "unknown option --colour"},
        {"unknown DPI awareness", launcher, {"--dpi-awareness", "PerMonitorV2"}, 2, "none of none, system"},
        {"unknown execution level", launcher, {"--execution-level", "admin"}, 2, "none of asInvoker"},
        {"no manifest to set",
         testing::imageWithResources(testing::resourceTable(0, {})),
         {"--execution-level", "requireAdministrator"},
         1,
         "no application manifest"},
        {"option without value", launcher, {"--icon"}, 2, "needs a value"},
        {"flag with a value", launcher, {"--console=yes"}, 2, "--console takes no value"},
        {"flag twice", launcher, {"--console", "--console"}, 2, "--console is given twice"},
    };
    // These two files are written only here, since path() merely names them. cut.ico lacks the
    // icon's last 10 bytes, and latin1.ini holds the lone byte 0xE9, which is not valid UTF-8.
    writeBytes(path("cut.ico"), Bytes(icon.begin(), icon.end() - 10));
    folder.write("latin1.ini", "[Application]\nCmd=caf\xE9\n");
    for (const auto& c : cases) {
        // Each case overwrites vesk.exe with its own input, so no case inherits another's file.
        writeBytes(input, c.inputFile);
        std::vector<std::string> arguments = {"build", input, output};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
        // The input must be byte for byte the same after a refusal.
        EXPECT_EQ(readBytes(input), c.inputFile) << c.what;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.what;
        // Five entries: vesk.exe, app.ico, settings.ini, cut.ico and latin1.ini. Any sixth would
        // be a partial or temporary file left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 5)
            << c.what << ": a file was left";
    }
    // What build refuses, show still describes.
    writeBytes(input, withDirectory(kResourceDirectory, 0, 0, 0));
    // show's report goes to standard output, hence false here.
    const ToolRun shown = runTool({"show", input}, false);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.output.find("resources: none\nbuilt-in settings block: none\n"), std::string::npos) << shown.output;

    // Restores the real launcher, so the next refusal comes from the paths alone and not from the
    // image.
    writeBytes(input, launcher);
    // The output names the input file through "/./", so the tool must notice that both are the
    // same file even though the strings differ.
    const ToolRun same = runTool({"build", input, folder.path().string() + "/./vesk.exe", "--icon", path("app.ico")});
    EXPECT_EQ(same.exitCode, 1);
    EXPECT_NE(same.output.find("would replace the launcher"), std::string::npos) << same.output;
    EXPECT_EQ(readBytes(input), launcher);
}

// What already has the temporary file's name (left by a killed run, or planted to make the tool
// write elsewhere) is never written through, and the output gets the mode a plain new file gets.
TEST_F(PackTool, NeverWritesThroughWhatHasTheTemporaryName) {
    namespace fs = std::filesystem;
    // The name the build's temporary file takes, which is output with a suffix; each case plants
    // something under that name first.
    const fs::path partial = output + ".vesk-pack-partial";
    const fs::path victim = path("victim.txt");
    const fs::path notThere = path("made-through-link");
    // umask can only be read by setting it, so it is set to 0 and restored at once. The saved
    // value gives the mode a new file should get.
    const mode_t umaskNow = umask(0);
    umask(umaskNow);
    // Each case plants one thing at the temporary name: a link to an existing file, a link to a
    // path that does not exist yet, or a regular file.
    const struct {
        const char* what;
        void (*plant)(const fs::path& partial, const fs::path& victim, const fs::path& notThere);
    } cases[] = {
        {"a link to another file",
         [](const fs::path& p, const fs::path& v, const fs::path&) { fs::create_symlink(v, p); }},
        {"a link to nothing yet",
         [](const fs::path& p, const fs::path&, const fs::path& n) { fs::create_symlink(n, p); }},
        {"a file left behind",
         [](const fs::path& p, const fs::path&, const fs::path&) {
             writeBytes(p, Bytes{'o', 'l', 'd'});
         }},
    };
    // Each case starts from no output, no partial name and a fresh victim file.
    for (const auto& c : cases) {
        fs::remove(output);
        fs::remove(partial);
        writeBytes(victim, Bytes{'k', 'e', 'e', 'p'});
        c.plant(partial, victim, notThere);
        // symlink_status does not follow links, so a planted link is recorded as a link, not as
        // what it points to.
        const fs::file_status planted = fs::symlink_status(partial);

        const ToolRun run = runTool({"build", input, output, "--icon", path("app.ico")});
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.output;
        // The victim still holding "keep" shows nothing was written through the link.
        EXPECT_EQ(readBytes(victim), (Bytes{'k', 'e', 'e', 'p'})) << c.what;
        // The dangling link's target must not have been created by writing through it.
        EXPECT_FALSE(fs::exists(notThere)) << c.what;
        // What was planted stays in place, of the same type, whether a link or a regular file.
        EXPECT_EQ(fs::symlink_status(partial).type(), planted.type()) << c.what;
        if (planted.type() == fs::file_type::regular) {
            EXPECT_EQ(readBytes(partial), (Bytes{'o', 'l', 'd'})) << c.what;
        }
        // The output must be a regular file in its own right, not a link.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(output))) << c.what;
        PeImage image;
        std::string error;
        EXPECT_TRUE(readPeImage(readBytes(output), image, error)) << c.what << ": " << error;
        struct stat status {};
        ASSERT_EQ(stat(output.c_str(), &status), 0);
        // The output's permission bits must be 0666 with the umask removed; with a umask of 022
        // this is 0644.
        EXPECT_EQ(status.st_mode & 0777, 0666u & ~umaskNow) << c.what;
        // The launcher, icon, settings, victim, what was planted and the output: no other partial file.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 6) << c.what;
    }
}

// A complete build must succeed with warnings only, read back as a valid image with a correct
// checksum, and show must describe every part of it. A wrong upgrade code must fail to unlock the
// block.
TEST_F(PackTool, BuildsWhatShowReadsBackAndWarnsAboutUnreadSettings) {
    // CRLF line endings and a [Display] section, which the build warns about but does not refuse.
    folder.write("settings.ini",
                 "[Java Runtime Environment]\r\nMain Class=app.Main\r\n[Display]\r\nSplash Screen=a.bmp\r\n");
    // An empty zip archive of 22 bytes, the end-of-central-directory record alone. The overlay
    // size checked below is exactly this length.
    writeBytes(path("empty.jar"), Bytes{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const ToolRun built =
        runTool({"build", input, output, "--icon", path("app.ico"), "--file-version", "3.1", "--product-name", "Acme",
                 "--settings", path("settings.ini"), "--upgrade-code", "{A-1}", "--jar", path("empty.jar")});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find(path("settings.ini") +
                                ":3: warning: [Display]: section \"Display\" is read from the INI file only"),
              std::string::npos)
        << built.output;
    // An upgrade code that is not a GUID draws only a warning; the build still ends with exit code
    // 0.
    EXPECT_NE(built.output.find("vesk-pack build: warning: the upgrade code \"{A-1}\" is not a GUID"),
              std::string::npos)
        << built.output;
    EXPECT_EQ(readBytes(input), launcher);

    const Bytes result = readBytes(output);
    PeImage image;
    std::string error;
    ASSERT_TRUE(readPeImage(result, image, error)) << error;
    // The jar is appended after the sections, so the overlay is exactly the 22 bytes of empty.jar.
    EXPECT_EQ(image.overlaySize(), 22u);
    // The stored checksum must match one computed over the whole file, with the checksum field
    // itself at this offset left out.
    const std::size_t checksum = image.optionalHeaderOffset + kCheckSumField;
    EXPECT_EQ(readU32(result, checksum), peChecksum(result, checksum));

    // With the matching upgrade code, show unlocks the built-in block and prints its settings. The
    // expected text below has LF where the input file had CRLF.
    const ToolRun shown = runTool({"show", output, "--upgrade-code", "{A-1}"}, false);
    ASSERT_EQ(shown.exitCode, 0);
    for (const char* expected : {"PE32+ (x86-64)", "22 bytes after the sections (an embedded jar)",
                                 "file version:    3.1.0.0", "ProductName: Acme", "FileVersion: 3.1",
                                 "RCDATA         8000", "Main Class=app.Main\n[Display]\nSplash Screen=a.bmp\n"})
        EXPECT_NE(shown.output.find(expected), std::string::npos) << expected << " in\n" << shown.output;
    // A different code gives exit code 1 and the "does not unlock" message on standard error.
    const ToolRun wrong = runTool({"show", output, "--upgrade-code", "{A-2}"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.output.find("does not unlock"), std::string::npos) << wrong.output;
}

// The console variant differs from the same build without it in the subsystem field and the
// checksum alone, and show tells the two apart.
TEST_F(PackTool, BuildsTheConsoleVariantByItsSubsystemAlone) {
    // Of the same name, which the version information and the manifest take.
    std::filesystem::create_directory(folder.path() / "gui");
    // The GUI build goes into a subfolder under the same file name, app.exe, so the strings taken
    // from the output name match in both builds.
    const std::string gui = path("gui/app.exe");
    ASSERT_EQ(runTool({"build", input, gui, "--icon", path("app.ico")}).exitCode, 0);
    const ToolRun built = runTool({"build", input, output, "--console", "--icon", path("app.ico")});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_EQ(readBytes(input), launcher);

    const Bytes console = readBytes(output);
    const Bytes window = readBytes(gui);
    PeImage image;
    std::string error;
    ASSERT_TRUE(readPeImage(console, image, error)) << error;
    EXPECT_EQ(image.subsystem, kConsoleSubsystem);
    const std::size_t subsystem = image.optionalHeaderOffset + kSubsystemField;
    const std::size_t checksum = image.optionalHeaderOffset + kCheckSumField;
    EXPECT_EQ(readU32(console, checksum), peChecksum(console, checksum));
    // The console switch must not change the file's size, only its contents.
    ASSERT_EQ(console.size(), window.size());
    std::vector<std::size_t> differing;
    // Collects every byte offset where the two builds differ, skipping the four checksum bytes,
    // which are expected to differ.
    for (std::size_t i = 0; i < console.size(); ++i)
        if (console[i] != window[i] && (i < checksum || i >= checksum + 4))
            differing.push_back(i);
    // Exactly one offset may differ: the first byte of the subsystem field. A change anywhere
    // else, even in that field's second byte, would add another entry.
    EXPECT_EQ(differing, std::vector<std::size_t>{subsystem});
    EXPECT_EQ(readU16(window, subsystem), kGuiSubsystem);

    // show must report the console build as console and the untouched launcher as GUI.
    for (const auto& [file, line] : {std::pair{output, "subsystem: console\n"}, std::pair{input, "subsystem: GUI\n"}}) {
        const ToolRun shown = runTool({"show", file}, false);
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_NE(shown.output.find(line), std::string::npos) << shown.output;
    }
}

// A branded launcher names the product and its own file: no version string but the licence
// notice, and nothing in the manifest, still says "vesk"; explicit options win over the defaults.
TEST_F(PackTool, BrandsWithoutTheLaunchersNames) {
    // Lowercases ASCII letters only, enough for a case-insensitive search for "vesk".
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    };
    const std::string notice = VESK_LICENCE_NOTICE;
    // These branding options are passed in every case before the case's own options.
    const std::vector<std::string> brand = {"--company",    "Acme Ltd",       "--description",
                                            "Acme Planner", "--product-name", "Acme Planner"};
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::map<std::u16string, std::u16string> strings; // expected values
        std::optional<VersionNumber> productVersion;      // unset: the launcher's own
        const char* identity;
    } cases[] = {
        {"defaults from the output and the file version",
         {"--file-version", "2.1", "--copyright", "(c) 2026 Acme"},
         {{u"InternalName", u"app"},
          {u"OriginalFilename", u"app.exe"},
          {u"ProductVersion", u"2.1"},
          {u"FileVersion", u"2.1"},
          {u"LegalCopyright", u"(c) 2026 Acme"},
          {u"Comments", fromUtf8(notice)}},
         VersionNumber{2, 1, 0, 0},
         "name=\"Acme.Planner\" version=\"2.1.0.0\""},
        {"the internal name from a stated original name",
         {"--original-filename", "Acme.exe"},
         {{u"InternalName", u"Acme"}, {u"OriginalFilename", u"Acme.exe"}, {u"LegalCopyright", fromUtf8(notice)}},
         std::nullopt,
         "name=\"Acme.Planner\""},
        {"explicit options win",
         {"--file-version", "2.1", "--product-version", "3", "--internal-name", "planner", "--original-filename",
          "Planner.exe", "--copyright", "(c) 2026 Acme. " + notice},
         {{u"InternalName", u"planner"},
          {u"OriginalFilename", u"Planner.exe"},
          {u"ProductVersion", u"3"},
          {u"LegalCopyright", fromUtf8("(c) 2026 Acme. " + notice)}},
         VersionNumber{3, 0, 0, 0},
         "name=\"Acme.Planner\" version=\"2.1.0.0\""},
    };
    // Each case rebuilds app.exe from the same launcher with the brand options plus its own.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"build", input, output};
        arguments.insert(arguments.end(), brand.begin(), brand.end());
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun built = runTool(arguments);
        ASSERT_EQ(built.exitCode, 0) << c.what << ": " << built.output;
        // With the company, description and product name all branded, the build must print no
        // warning at all.
        EXPECT_EQ(built.output.find("warning"), std::string::npos) << c.what << ": " << built.output;

        const Bytes result = readBytes(output);
        PeImage image;
        ResourceTree tree;
        VersionSummary summary;
        std::string error;
        // The three reads run in order and stop at the first failure, so error holds that
        // failure's message.
        ASSERT_TRUE(readPeImage(result, image, error) && readResourceTree(result, image, tree, error) &&
                    summarizeVersionResource(tree, summary, error))
            << error;
        // With no expected version, the read value is compared with itself, so only the cases that
        // set one actually check it.
        EXPECT_EQ(summary.productVersion, c.productVersion.value_or(summary.productVersion)) << c.what;
        ASSERT_EQ(summary.tables.size(), 1u);
        // The strings are copied into a map keyed by name. operator[] gives an empty string for a
        // missing key, so an absent key fails as a wrong, empty value.
        std::map<std::u16string, std::u16string> strings(summary.tables[0].strings.begin(),
                                                         summary.tables[0].strings.end());
        for (const auto& [key, value] : c.strings)
            EXPECT_EQ(strings[key], value) << c.what << ": " << toUtf8(key);
        for (const auto& [key, value] : strings) // the licence notice is the one place the name stays
            EXPECT_TRUE(toUtf8(value).find(notice) != std::string::npos ||
                        lower(toUtf8(value)).find("vesk") == std::string::npos)
                << c.what << ": " << toUtf8(key);
        // The application manifest is looked up as resource ID 1 in language 0x409.
        const Resource* manifest = tree.find({resource_type::manifest, {}}, {1, {}}, 0x409);
        ASSERT_NE(manifest, nullptr);
        const std::string xml(manifest->data.begin(), manifest->data.end());
        // The manifest text, with case ignored, must not contain "vesk" anywhere.
        EXPECT_EQ(lower(xml).find("vesk"), std::string::npos) << c.what << ":\n" << xml;
        EXPECT_NE(xml.find(c.identity), std::string::npos) << c.what << ":\n" << xml;
        EXPECT_NE(xml.find("<description>Acme Planner</description>"), std::string::npos) << xml;
    }

    // Left unbranded, the names that still say "Vesk" are each pointed out.
    const ToolRun plain = runTool({"build", input, output, "--file-version", "1.0"});
    // Built with no branding options, the build still succeeds and each unbranded name is
    // reported.
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    // One warning line for each of the three options, each naming the option to give.
    for (const char* option : {"--company", "--description", "--product-name"})
        EXPECT_NE(plain.output.find(std::string("still names the launcher: give ") + option), std::string::npos)
            << plain.output;
}

// Text from the image (version strings, the block's settings) and from the command line reaches
// the terminal escaped: no control sequence in a file can act on it or forge a line.
TEST_F(PackTool, ShowsControlCharactersOfTheImageEscaped) {
    // The settings line holds an ESC-based clear-screen sequence and the bytes of U+202E, and ends
    // with a CR before its LF.
    folder.write("settings.ini", "[Application]\nCmd=-x \x1b[2J\xe2\x80\xae\r\n");
    // The company carries a title-setting sequence, a BEL and a colour change. The description
    // carries a newline followed by text shaped like a line that show itself prints.
    const ToolRun built =
        runTool({"build", input, output, "--company", "Acme\x1b]0;owned\x07\x1b[31m", "--description",
                 "one\nfileVersion: 9.9", "--settings", path("settings.ini"), "--upgrade-code", "{A}"});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const ToolRun shown = runTool({"show", output, "--upgrade-code", "{A}"}, false);
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    for (const char* expected : {"\n    CompanyName: Acme\\x1b]0;owned\\x07\\x1b[31m\n",
                                 "\n    FileDescription: one\\x0afileVersion: 9.9\n", "\nCmd=-x \\x1b[2J\\u202e\n"})
        EXPECT_NE(shown.output.find(expected), std::string::npos) << expected << " in\n" << shown.output;
    // No raw ESC, BEL or CR may reach the output anywhere.
    EXPECT_EQ(shown.output.find_first_of("\x1b\x07\r"), std::string::npos) << shown.output;

    // A file name from the command line is escaped the same way in the error message.
    const ToolRun missing = runTool({"show", path("gone\x1b[2J.exe")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot read " + path("gone\\x1b[2J.exe") + "\n"), std::string::npos)
        << missing.output;
}

// The shipped samples, as a vendor checks them before building and once the application is laid
// out with the launcher built from them: nothing to report.
TEST(CheckTool, PassesTheShippedSamplesSilently) {
    // The vendor samples shipped in the source tree.
    const std::string samples = std::string(VESK_SOURCE_DIR) + "/examples/vendor/";
    const std::vector<std::string> beforeBuilding = {"check", "--ini", samples + "acme.ini", "--settings",
                                                     samples + "acme-settings.ini"};
    // The check runs twice, once capturing standard output and once standard error, and both must
    // be empty with exit code 0.
    for (bool standardError : {false, true}) {
        const ToolRun run = runTool(beforeBuilding, standardError);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, "");
    }
}

// Builds a launcher from the sample settings and lays it out with its INI file. check must then
// pass it, fail it when the jar is left out, and list each problem when the upgrade code and the
// splash picture are wrong.
TEST_F(PackTool, ChecksALaidOutApplicationAsTheLauncherReadsIt) {
    const std::string samples = std::string(VESK_SOURCE_DIR) + "/examples/vendor/";
    const Bytes ini = readBytes(samples + "acme.ini");
    const std::string iniText(ini.begin(), ini.end());
    const std::string code = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
    // The build below uses this code, so the sample INI must still contain it for the block to
    // unlock.
    ASSERT_NE(iniText.find("Upgrade Code=" + code), std::string::npos) << "the sample's code changed";
    // The jar holds the sample's main class: check reads it from the executable.
    writeBytes(path("app.jar"), testing::zipOf({{"com/acme/Main.class", "x"}}));
    // The application folder; the check looks for Acme.ini and splash.bmp beside Acme.exe.
    std::filesystem::create_directory(path("Acme"));
    const std::string acme = path("Acme/Acme.exe");
    const ToolRun built =
        runTool({"build", input, acme, "--settings", samples + "acme-settings.ini", "--upgrade-code", code, "--jar",
                 path("app.jar"), "--company", "Acme Ltd", "--description", "Acme", "--product-name", "Acme"});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // Both the build's standard error and the later check's output must be empty.
    EXPECT_EQ(built.output, ""); // the sample's block draws no warning
    // splash.bmp only needs to exist for the check; its two bytes are not a full picture.
    writeBytes(path("Acme/Acme.ini"), ini);
    writeBytes(path("Acme/splash.bmp"), Bytes{'B', 'M'});
    // A successful check prints nothing to standard output and ends with exit code 0.
    const ToolRun passed = runTool({"check", acme}, false);
    EXPECT_EQ(passed.exitCode, 0);
    EXPECT_EQ(passed.output, "");

    // The same launcher built without its jar, though its block says "Embedded Jar=Yes".
    const ToolRun withoutJar =
        runTool({"build", input, acme, "--settings", samples + "acme-settings.ini", "--upgrade-code", code, "--company",
                 "Acme Ltd", "--description", "Acme", "--product-name", "Acme"});
    ASSERT_EQ(withoutJar.exitCode, 0) << withoutJar.output;
    const ToolRun noJar = runTool({"check", acme}, false);
    EXPECT_EQ(noJar.exitCode, 1); // the jar was the whole class path
    EXPECT_NE(noJar.output.find("error: [Application] Embedded Jar: Embedded Jar=Yes, but " + acme + " carries no jar"),
              std::string::npos)
        << noJar.output;
    // The build is restored with the jar, so the next check fails only on the upgrade code and the
    // picture.
    ASSERT_EQ(
        runTool({"build", input, acme, "--settings", samples + "acme-settings.ini", "--upgrade-code", code, "--jar",
                 path("app.jar"), "--company", "Acme Ltd", "--description", "Acme", "--product-name", "Acme"})
            .exitCode,
        0);

    // Another Upgrade Code: the block stays locked, and the check says so where the launcher
    // would only say that the main class is missing. The missing picture is named too.
    std::string wrong = iniText;
    // Changes only the last character of the code, enough to stop it from unlocking the block.
    wrong.replace(wrong.find(code), code.size(), "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E0}");
    writeBytes(path("Acme/Acme.ini"), Bytes(wrong.begin(), wrong.end()));
    // Removes the picture the INI's Splash Screen line points to.
    std::filesystem::remove(path("Acme/splash.bmp"));
    const ToolRun failed = runTool({"check", acme}, false);
    EXPECT_EQ(failed.exitCode, 1);
    // Three of the errors are matched by their text; the summary line counts four in all.
    for (const std::string& expected :
         {path("Acme/Acme.ini") +
              ":8: error: [Product Information] Upgrade Code: it does not unlock the built-in "
              "settings block of " +
              acme,
          path("Acme/Acme.ini") + ": error: [Java Runtime Environment] Main Class: no main class: the launch stops "
                                  "with \"Main class was not specified in INI file.\"",
          path("Acme/Acme.ini") + ":22: error: [Display] Splash Screen: no picture at " + path("Acme/splash.bmp"),
          std::string("\n4 errors, 0 warnings\n")})
        EXPECT_NE(failed.output.find(expected), std::string::npos) << expected << " in\n" << failed.output;
}

// What the command reports and how it ends, for broken files, the Linux launcher and misuse.
TEST(CheckTool, ReportsEachProblemAndEndsWithItsVerdict) {
    // A test of its own, not using the fixture, so it runs even where no Windows launcher is
    // built.
    testing::TempFolder folder;
    // Writes a file into the temporary folder and returns its path as a string.
    const auto file = [&](const std::string& name, const std::string& text) {
        return folder.write(name, text).string();
    };
    const std::string broken = file("broken.ini", "[Java Runtime Environment]\nMain Class=a.B\nMaximum Version=any\n"
                                                  "Modern Runtime Search=Yes\n[Application]\nSingle Instance=Yes\n"
                                                  "Embedded Jar=Yes\n[Display]\nSplash Image=s.bmp\n");
    const std::string warned = file("warned.ini", "[Java Runtime Environment]\nMain Class=a.B\nMain Class=a.C\n"
                                                  "Maximum Version=any\nModern Runtime Search=Yes\n"
                                                  "[Class Path]\nClass Path=\\a.jar\n");
    // The Linux launcher reads run.ini beside "run"; it has no registry and no built-in block.
    std::filesystem::create_directory(folder.path() / "linux");
    // The Linux launcher is copied under the name "run", so its INI file is run.ini beside it.
    std::filesystem::copy_file(VESK_HOST_LAUNCHER, folder.path() / "linux" / "run");
    const std::string run = (folder.path() / "linux" / "run").string();
    file("linux/app.jar", "x");
    // substr(27) drops "[Java Runtime Environment]\n", the 26-character header plus its newline,
    // so the JAVA_HOME case can supply its own header and keys.
    const std::string linuxIni = "[Java Runtime Environment]\nMain Class=a.B\n[Class Path]\nClass Path=app.jar\n";
    // The expected lines must be found in the order listed. An empty list means both streams must
    // be empty.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string runIni;
        int exitCode;
        std::vector<std::string> lines; // each found in the output, in this order
    } cases[] = {
        {"errors",
         {"check", "--ini", broken},
         "",
         1,
         {broken + ":9: error: [Display] Splash Image: the launcher reads no such key in this section; fix: did you "
                   "mean \"Splash Screen\"?\n",
          broken + ":6: error: [Application] Single Instance: \"Yes\" is compared case-sensitively",
          "; fix: write \"yes\"\n", "2 errors, 0 warnings\n"}},
        {"warnings alone",
         {"check", "--ini", warned},
         "",
         0,
         {warned + ":3: warning: [Java Runtime Environment] Main Class: the key appears again",
          "0 errors, 1 warning\n"}},
        {"Linux launcher without a runtime",
         {"check", run},
         linuxIni,
         1,
         {run + ".ini: error: [Java Runtime Environment] JRE Path: no runtime can be found: no JRE Path, no private "
                "runtime beside the launcher (jre/lib/libjava.so), and the Linux launcher has no registry"}},
        {"Linux launcher with JAVA_HOME",
         {"check", run},
         "[Java Runtime Environment]\nUse JAVA_HOME=Yes\nMaximum Version=any\n" + linuxIni.substr(27),
         0,
         {}},
        {"Linux launcher without its INI file", {"check", run}, "", 1, {run + ".ini: error: no such file"}},
        {"not a launcher", {"check", broken}, "", 1, {"neither a Windows launcher"}},
        {"nothing to check", {"check"}, "", 2, {"expects a launcher, --ini or --settings"}},
        {"unknown option", {"check", "--registry", "x.reg"}, "", 2, {"unknown option --registry"}},
    };
    // Each case starts without run.ini and writes one only if it gives text, so the case with no
    // INI file finds none.
    for (const auto& c : cases) {
        std::filesystem::remove(run + ".ini");
        if (!c.runIni.empty())
            file("linux/run.ini", c.runIni);
        // Runs the check twice, capturing standard output and then standard error. The exit code
        // comes from the first run, and the two outputs are joined in that order.
        const ToolRun shown = runTool(c.arguments, false);
        const ToolRun complained = runTool(c.arguments, true);
        EXPECT_EQ(shown.exitCode, c.exitCode) << c.what << ":\n" << shown.output << complained.output;
        const std::string output = shown.output + complained.output;
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            // The search starts at the previous match, so the lines must appear in order.
            const std::size_t at = output.find(line, from);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << line << " in\n" << output;
            // On a miss, the start position is kept, so the lines after it are still searched for.
            from = at == std::string::npos ? from : at;
        }
        // A case with no expected lines must print nothing on either stream.
        if (c.lines.empty()) {
            EXPECT_EQ(output, "") << c.what;
        }
    }
}

} // namespace
} // namespace vesk::pack
