/*
 * Tests the steps that turn a settings file, a passphrase and version changes into launcher
 * resources. Settings text is decoded to UTF-16 with CRLF line ends and then checked for lines,
 * sections and keys the launcher would not read. The text is enciphered into two RCDATA resources,
 * and the test deciphers them by hand the way the launcher does. The version tests parse, change,
 * summarize and serialize VS_VERSION_INFO blocks, both from the real launcher builds (skipped
 * where none were built) and from small blocks assembled in the test.
 */
#include "config/built_in_settings.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/settings_block.h"
#include "pack/version_info.h"
#include "pack_fixtures.h"
#include "platform/cipher.h"

#include <gtest/gtest.h>

namespace vesk::pack {
namespace {

// Copies the string's bytes one for one, so escapes such as "\xC3" reach the reader as raw bytes,
// including sequences that are not valid UTF-8.
Bytes utf8(const std::string& text) { return Bytes(text.begin(), text.end()); }

// LF, CRLF and a lone CR all come out as CRLF, and a UTF-8 byte order mark is dropped. In the last
// case the two- and three-byte sequences come out as U+00E4 and U+20AC, as the expected text
// shows.
TEST(SettingsText, BecomesUtf16WithCrLfLineEnds) {
    const struct {
        std::string file;
        WideString text;
    } cases[] = {
        {"[A]\nk=v\n", u"[A]\r\nk=v\r\n"},
        {"[A]\r\nk=v\r\n", u"[A]\r\nk=v\r\n"},
        {"[A]\rk=v", u"[A]\r\nk=v"},
        {"\xEF\xBB\xBF[A]\n\nk=\xC3\xA4\xE2\x82\xAC", u"[A]\r\n\r\nk=\u00e4\u20ac"},
    };
    for (const auto& c : cases) {
        WideString text;
        std::string error;
        ASSERT_TRUE(readSettingsText(utf8(c.file), text, error)) << error;
        EXPECT_EQ(text, c.text) << c.file;
    }
    WideString text;
    std::string error;
    // A multibyte sequence cut off at the end of the file is refused rather than truncated.
    EXPECT_FALSE(readSettingsText(utf8("[A]\nk=\xC3"), text, error));
    EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
    // A file that starts with the UTF-16 LE byte order mark is refused, with a message that names
    // UTF-16, instead of being read as UTF-8.
    EXPECT_FALSE(readSettingsText(Bytes{0xFF, 0xFE, '[', 0}, text, error));
    EXPECT_NE(error.find("UTF-16"), std::string::npos) << error;
}

// The expected warnings follow the order of the lines. "main class" differs from "Main Class" only
// in case, so it is an unknown key and not a repeat; the third "Main Class" is the repeat. The
// [Application] and [Class Path] lines add no warning.
TEST(SettingsText, WarnsAboutWhatTheLauncherNeverReadsFromTheBlock) {
    const WideString text = u"stray=1\r\n"
                            u"[Java Runtime Environment]\r\nMain Class=a.B\r\nmain class=c.D\r\nMain Class=e.F\r\n"
                            u"no equals sign\r\n"
                            u"[Product Information]\r\nUpgrade Code=x\r\n"
                            u"[Display]\r\nSplash Screen=s.bmp\r\n"
                            u"[Java Runtime Environment+]\r\nVirtual Machine Parameters=-Dx=1\r\n"
                            u"[Java Runtime Environment]\r\nJVM Type=server\r\n"
                            u"[Application]\r\nSingle Instance=yes\r\nEmbedded Jar=Yes\r\n"
                            u"[Class Path]\r\nClass Path=a.jar\r\n";
    const Findings warnings = settingsWarnings(text, "s.ini");
    const char* const expected[] = {
        "line \"stray=1\" is ignored: it comes before the first section",
        "key \"main class\" in section \"Java Runtime Environment\" is not one the launcher reads",
        "key \"Main Class\" in section \"Java Runtime Environment\" appears again",
        "line \"no equals sign\" is ignored: it has no \"=\"",
        "section \"Product Information\" is read from the INI file only",
        "section \"Display\" is read from the INI file only",
        "section \"Java Runtime Environment+\" is not one the launcher reads",
        "section \"Java Runtime Environment\" appears again",
    };
    std::string all;
    for (const Finding& warning : warnings)
        all += findingText(warning) + "\n";
    // Equal counts mean no warning beyond the listed ones was produced.
    ASSERT_EQ(warnings.size(), std::size(expected)) << all;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        // rfind(text, 0) == 0 is a prefix test: each problem text may go on past the listed words,
        // as the full text below shows.
        EXPECT_EQ(warnings[i].problem.rfind(expected[i], 0), 0u) << findingText(warnings[i]);
        EXPECT_EQ(warnings[i].severity, Severity::warning);
        EXPECT_FALSE(warnings[i].fix.empty());
    }
    EXPECT_EQ(findingText(warnings[1]),
              "s.ini:4: warning: [Java Runtime Environment] main class: key \"main class\" in "
              "section \"Java Runtime Environment\" is not one the launcher reads (names "
              "are case-sensitive in the block); fix: did you mean \"Main Class\"? (write "
              "it in that case)");
    // Known sections and keys give no warnings at all.
    EXPECT_TRUE(settingsWarnings(u"[Application]\r\nCmd=-x\r\n[Class Path]\r\nClass Path=a.jar\r\n", "s.ini").empty());
}

// Refused inputs are: empty, non-ASCII (two UTF-8 bytes), a control character (tab), a leading
// blank, and surrounding quotes. Blanks inside the text and braces are accepted.
TEST(SettingsBlock, RefusesPassphrasesTheAnsiConversionWouldNotKeep) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "is empty"},
        {"Caf\xC3\xA9", "printable ASCII"},
        {"tab\there", "printable ASCII"},
        {" {ABC}", "blank"},
        {"\"{ABC}\"", "quotes"},
    };
    std::string error;
    EXPECT_TRUE(checkPassphrase("the upgrade code", "{5C1D9E2A-7B3F} with inner blanks", error)) << error;
    for (const auto& c : cases) {
        EXPECT_FALSE(checkPassphrase("the upgrade code", c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}

TEST(SettingsBlock, DeciphersAsTheLauncherDoesWithTheRightUpgradeCodeOnly) {
    const WideString settings =
        u"[Java Runtime Environment]\r\nMain Class=app.Main\r\nVirtual Machine Parameters=-Xmx64m\r\n";
    // Two calls to makeKeyText give different keys, and a generated key must itself pass
    // checkPassphrase.
    std::string keyText, other, error;
    ASSERT_TRUE(makeKeyText(keyText, error)) << error;
    ASSERT_TRUE(makeKeyText(other, error));
    EXPECT_NE(keyText, other);
    EXPECT_TRUE(checkPassphrase("key", keyText, error)) << keyText;

    ResourceTree tree;
    // An earlier settings block under language 0x409. After putSettingsBlock only two resources
    // remain, so the old block was replaced and not kept beside the new one.
    tree.put({{resource_type::rcdata, {}}, {kBlockSettingsResource, {}}, 0x409, 0, {1, 2}}); // an older block
    ASSERT_TRUE(putSettingsBlock(tree, settings, "{UPGRADE-1}", keyText, error)) << error;
    EXPECT_EQ(tree.resources.size(), 2u);

    // The launcher's two stages, step by step: 9000 under the upgrade code, 8000 under the key text.
    Bytes key = tree.find({resource_type::rcdata, {}}, {kBlockKeyResource, {}}, 0)->data;
    // Deciphers in place. The key resource holds the key text as UTF-16 LE bytes.
    ASSERT_TRUE(platform::decipher("{UPGRADE-1}", key));
    EXPECT_EQ(fromUtf16LeBytes(key.data(), key.size()), fromUtf8(keyText));
    Bytes text = tree.find({resource_type::rcdata, {}}, {kBlockSettingsResource, {}}, 0)->data;
    ASSERT_TRUE(platform::decipher(keyText, text));
    // The deciphered settings are UTF-16 LE INI text that BuiltInSettings parses directly.
    const BuiltInSettings parsed(fromUtf16LeBytes(text.data(), text.size()));
    EXPECT_EQ(parsed.getValue(u"Java Runtime Environment", u"Main Class"), u"app.Main");
    EXPECT_EQ(parsed.getValue(u"Java Runtime Environment", u"Virtual Machine Parameters"), u"-Xmx64m");

    EXPECT_EQ(decipherSettingsBlock(tree, "{UPGRADE-1}").settings, settings);
    // A wrong upgrade code does not give back the original settings.
    EXPECT_NE(decipherSettingsBlock(tree, "{UPGRADE-2}").settings, settings);
}

TEST(VersionInfo, ChangesVersionsAndStringsOfTheLauncherAndKeepsTheRest) {
    for (const char* path : testing::kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(launcher, path);
        PeImage image;
        ResourceTree tree;
        std::string error;
        ASSERT_TRUE(readPeImage(launcher, image, error) && readResourceTree(launcher, image, tree, error)) << error;
        // The version resource is ID 1, language 0x409, in both builds.
        const Resource* resource = tree.find({resource_type::version, {}}, {1, {}}, 0x409);
        ASSERT_NE(resource, nullptr);
        VersionBlock before;
        ASSERT_TRUE(parseVersionInfo(resource->data, before, error)) << error;

        VersionChanges changes;
        changes.fileVersion = VersionNumber{2, 3, 4, 5};
        // CompanyName already exists and is changed; Comments is new. The expected table below
        // assumes the launcher has no Comments string.
        changes.strings = {{u"CompanyName", u"Acme \u00c9tudes"}, {u"Comments", u"new"}};
        ASSERT_TRUE(changeVersionResource(tree, changes, error)) << error;
        VersionBlock after;
        ASSERT_TRUE(parseVersionInfo(tree.find({resource_type::version, {}}, {1, {}}, 0x409)->data, after, error));
        VersionSummary old, now;
        ASSERT_TRUE(summarizeVersionInfo(before, old, error) && summarizeVersionInfo(after, now, error));

        EXPECT_EQ(now.fileVersion, (VersionNumber{2, 3, 4, 5}));
        EXPECT_EQ(now.productVersion, old.productVersion);
        ASSERT_EQ(now.tables.size(), 1u);
        // An existing string keeps its place, and a new one goes to the end of the table.
        auto expected = old.tables[0].strings;
        for (auto& [key, value] : expected)
            if (key == u"CompanyName")
                value = u"Acme \u00c9tudes";
        expected.emplace_back(u"Comments", u"new");
        EXPECT_EQ(now.tables[0].strings, expected);
        // The translation table and the rest of the fixed information stay as they were.
        ASSERT_EQ(after.children.size(), before.children.size());
        EXPECT_EQ(after.children.back().key, u"VarFileInfo");
        EXPECT_EQ(after.children.back().children[0].value, before.children.back().children[0].value);
        // Bytes 0–15 of VS_FIXEDFILEINFO are the signature, the structure version and the file
        // version. Everything from byte 16 on (product version, flags, OS, type, date) must be
        // unchanged.
        EXPECT_TRUE(std::equal(after.value.begin() + 16, after.value.end(), before.value.begin() + 16));
        // Written again unchanged, the tree reads back the same.
        VersionBlock reread;
        // Serializing is stable: one parse-and-write round trip yields identical bytes.
        ASSERT_TRUE(parseVersionInfo(serializeVersionInfo(after), reread, error));
        EXPECT_EQ(serializeVersionInfo(reread), serializeVersionInfo(after));
    }
}

// The licence notice lands in every table's "Comments" exactly once, after what was there.
TEST(VersionInfo, KeepsARequiredCommentInEveryTable) {
    // Absent or empty Comments becomes just the notice. Existing text gets the notice after a
    // blank. Text that already contains the notice is left as it is.
    const std::pair<const char16_t*, std::u16string> cases[] = {
        {nullptr, u"NOTICE"},
        {u"", u"NOTICE"},
        {u"Built by Acme.", u"Built by Acme. NOTICE"},
        {u"Has the NOTICE already", u"Has the NOTICE already"},
    };
    for (const auto& [before, after] : cases) {
        // A 52-byte fixed-info value carrying only its 0xFEEF04BD signature at offset 0.
        VersionBlock root{u"VS_VERSION_INFO", 0, Bytes(52, 0), {}};
        writeU32(root.value, 0, 0xFEEF04BD);
        // Two empty string tables with type 1 (text), so the change must reach both.
        VersionBlock strings{u"StringFileInfo", 1, {}, {{u"040904B0", 1, {}, {}}, {u"040704B0", 1, {}, {}}}};
        root.children = {strings};
        VersionChanges existing;
        if (before)
            existing.strings = {{u"Comments", before}};
        VersionChanges changes;
        changes.requiredComment = u"NOTICE";
        VersionSummary summary;
        std::string error;
        // The first call seeds the existing comment into every table; the second applies only the
        // required notice on top of it.
        ASSERT_TRUE(applyVersionChanges(root, existing, error) && applyVersionChanges(root, changes, error) &&
                    summarizeVersionInfo(root, summary, error))
            << error;
        ASSERT_EQ(summary.tables.size(), 2u);
        for (const auto& table : summary.tables)
            EXPECT_EQ(table.strings, (decltype(table.strings){{u"Comments", after}})) << toUtf8(after);
    }
}

// A text value cut off at an odd byte by its block's end (fuzzing found it): the reader keeps
// whole UTF-16 units, so what it writes reads back the same.
TEST(VersionInfo, ATextValueOfOddLengthReadsBackAfterWriting) {
    VersionBlock root{u"VS_VERSION_INFO", 0, Bytes(52, 0), {}};
    writeU32(root.value, 0, 0xFEEF04BD);
    Bytes out = serializeVersionInfo(root);
    // A last child: key "A", text value announced as 4 units but only 3 bytes present.
    Bytes child = {0, 0, 4, 0, 1, 0, 'A', 0, 0, 0, 0, 0, 'x', 0, 'y'};
    writeU16(child, 0, static_cast<std::uint16_t>(child.size()));
    // Children start on 4-byte boundaries, so the root is padded before the child is appended.
    padTo(out, 4);
    out.insert(out.end(), child.begin(), child.end());
    // The root's wLength must cover the appended child, or the child would lie outside the root
    // block.
    writeU16(out, 0, static_cast<std::uint16_t>(out.size()));

    VersionBlock parsed, again;
    std::string error;
    ASSERT_TRUE(parseVersionInfo(out, parsed, error)) << error;
    ASSERT_EQ(parsed.children.size(), 1u);
    // Of the three value bytes, only the whole UTF-16 unit 'x' is kept; the lone 'y' byte is
    // dropped even though 4 units were announced.
    EXPECT_EQ(parsed.children[0].value, (Bytes{'x', 0}));
    const Bytes written = serializeVersionInfo(parsed);
    ASSERT_TRUE(parseVersionInfo(written, again, error)) << error;
    EXPECT_EQ(serializeVersionInfo(again), written);
}

TEST(VersionInfo, ParsesVersionNumbers) {
    // Valid text is one to four dot-separated decimal parts, each at most 65535, with missing
    // parts set to 0. Empty parts, a fifth part, a prefix and an empty string are refused.
    const struct {
        const char* text;
        bool valid;
        VersionNumber number;
    } cases[] = {
        {"1", true, {1, 0, 0, 0}},
        {"1.2.3.4", true, {1, 2, 3, 4}},
        {"65535.0.0.1", true, {65535, 0, 0, 1}},
        {"65536", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..2", false, {}},
        {"1.2.", false, {}},
        {"v1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        VersionNumber number{};
        EXPECT_EQ(parseVersionNumber(c.text, number), c.valid) << c.text;
        // The number is compared only where parsing succeeded.
        if (c.valid) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

} // namespace
} // namespace vesk::pack
