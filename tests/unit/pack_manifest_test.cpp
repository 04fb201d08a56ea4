// The application manifest as vesk-pack rewrites it: its own identity, description, DPI awareness
// and execution level change; every other element stays, in manifests of several shapes.
#include "pack/manifest.h"
#include "pack/pe_image.h"
#include "pack_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vesk::pack {
namespace {

// A manifest that carries more than the launcher's: compatibility, long paths, a prefixed
// asm.v3 application with its own settings, a comment that names elements.
const std::string kRichManifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<!-- <assemblyIdentity name="not.this"/> -->
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" xmlns:asmv3="urn:schemas-microsoft-com:asm.v3" manifestVersion="1.0">
  <assemblyIdentity version='1.0.0.0' processorArchitecture="amd64" name='Old.Name' type="win32"/>
  <description/>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="amd64" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
  <asmv3:application>
    <asmv3:windowsSettings>
      <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>
    </asmv3:windowsSettings>
  </asmv3:application>
</assembly>
)";

// Applies the changes to a copy and returns it. A refusal is recorded as a test failure, but the
// unchanged copy is still returned, so the caller's own checks still run.
std::string applied(std::string manifest, const ManifestChanges& changes) {
    std::string error;
    EXPECT_TRUE(applyManifestChanges(manifest, changes, error)) << error;
    return manifest;
}

// Counts occurrences, overlapping ones included, because each search resumes one character after
// the previous match: "aaa" holds "aa" twice.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST(Manifest, AssemblyNamesKeepLettersDigitsDashAndUnderscoreInDottedSegments) {
    // A run of other characters between kept ones becomes a single dot, and runs at either end are
    // dropped: "  (Acme)  & Co. " gives "Acme.Co". Non-ASCII letters are dropped as well, so "Acme
    // Études" loses its É. A text with nothing kept, such as one of only non-ASCII letters or only
    // dots, gives an empty name.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"Acme Planner", "Acme.Planner"}, {u"Acme.Planner-2_x", "Acme.Planner-2_x"},
        {u"  (Acme)  & Co. ", "Acme.Co"},  {u"Acme \u00c9tudes", "Acme.tudes"},
        {u"\u30a2\u30af\u30e1", ""},       {u"...", ""},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(assemblyIdentityName(text), name) << name;
}

TEST(Manifest, RewritesItsOwnIdentityAndDescriptionOnly) {
    ManifestChanges changes;
    changes.identityName = "Acme.Planner";
    changes.identityVersion = "2.1.0.0";
    changes.description = u"Acme <Planner> & \"Co\"";
    // Only the first assemblyIdentity, the assembly's own, changes. Its attributes keep their
    // order and their single quotes, and the new values take the places of the old ones.
    const std::string result = applied(kRichManifest, changes);
    EXPECT_NE(result.find(R"(<assemblyIdentity version='2.1.0.0' processorArchitecture="amd64" name='Acme.Planner')"),
              std::string::npos)
        << result;
    // The empty self-closing description becomes an element whose text has <, >, & and the double
    // quote escaped as entities.
    EXPECT_NE(result.find("<description>Acme &lt;Planner&gt; &amp; &quot;Co&quot;</description>"), std::string::npos)
        << result;
    // The comment, the dependency's identity and everything after it are as they were.
    EXPECT_NE(result.find(R"(<!-- <assemblyIdentity name="not.this"/> -->)"), std::string::npos);
    // Everything from the dependency onward must match the original byte for byte, so the
    // Common-Controls identity inside it keeps its own name and version.
    const std::string tail = kRichManifest.substr(kRichManifest.find("  <dependency>"));
    EXPECT_EQ(result.substr(result.find("  <dependency>")), tail);
}

TEST(Manifest, SetsDpiAwarenessBesideTheOtherWindowsSettings) {
    // Each case lists the text the result must contain for each element, or nullptr where that
    // element must not appear at all.
    const struct {
        DpiAwareness awareness;
        const char* dpiAware; // nullptr: none declared
        const char* dpiAwareness;
    } cases[] = {
        {DpiAwareness::unaware, nullptr, nullptr},
        {DpiAwareness::system, ">true</dpiAware>", nullptr},
        {DpiAwareness::perMonitorV2, ">true/pm</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>"},
    };
    // For unaware, the manifest's existing dpiAware element is removed rather than left in place,
    // since its count must come out as zero.
    for (const auto& c : cases) {
        ManifestChanges changes;
        changes.dpiAwareness = c.awareness;
        // Twice over: a second build from the first one's output declares it once.
        const std::string result = applied(applied(kRichManifest, changes), changes);
        // The trailing space matches only tags that carry attributes, such as the written
        // declarations with their xmlns.
        EXPECT_EQ(count(result, "<dpiAware "), c.dpiAware ? 1u : 0u) << result;
        EXPECT_EQ(count(result, "<dpiAwareness "), c.dpiAwareness ? 1u : 0u) << result;
        for (const char* declared : {c.dpiAware, c.dpiAwareness})
            EXPECT_TRUE(!declared || result.find(declared) != std::string::npos) << declared << " in\n" << result;
        // Inside the one prefixed windowsSettings, which keeps its long-path setting.
        EXPECT_EQ(count(result, "windowsSettings>"), 2u) << result;
        const std::size_t settingsEnd = result.find("</asmv3:windowsSettings>");
        EXPECT_LT(result.find("<longPathAware"), settingsEnd);
        EXPECT_TRUE(!c.dpiAware || result.find("<dpiAware ") < settingsEnd) << result;
        // The compatibility entry, the dependency and the closing application tag each appear
        // exactly once.
        for (const char* kept : {"<supportedOS Id=", "Microsoft.Windows.Common-Controls", "</asmv3:application>"})
            EXPECT_EQ(count(result, kept), 1u) << kept;
    }
}

// However the settings are laid out, the declarations go on lines of their own, and a second
// build from the first one's output changes nothing.
TEST(Manifest, DeclaresDpiAwarenessOnceHoweverTheSettingsAreLaidOut) {
    // Minimal manifests whose windowsSettings is on one line, holds duplicate self-closing
    // declarations, uses CRLF or bare CR line ends, is empty, or is itself self-closing.
    const std::string start = "<assembly manifestVersion=\"1.0\"><assemblyIdentity name=\"a\"/>"
                              "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">";
    const std::string end = "</application></assembly>";
    const char* layouts[] = {
        "<windowsSettings><dpiAware>true</dpiAware></windowsSettings>",
        "<windowsSettings>\n  <dpiAware/><dpiAware/>  </windowsSettings>",
        "<windowsSettings>\r\n    <dpiAware>true</dpiAware>\r\n  </windowsSettings>",
        "<windowsSettings>\r<dpiAware/>\r</windowsSettings>",
        "<windowsSettings></windowsSettings>",
        "<windowsSettings/>",
    };
    for (const char* layout : layouts) {
        for (const DpiAwareness awareness : {DpiAwareness::system, DpiAwareness::perMonitorV2}) {
            ManifestChanges changes;
            changes.dpiAwareness = awareness;
            const std::string once = applied(start + layout + end, changes);
            // Applying the changes to their own result must give the same text back.
            EXPECT_EQ(applied(once, changes), once) << layout;
            EXPECT_EQ(count(once, "<dpiAware "), 1u) << once;
            // Steps back over the indentation in front of the declaration. The character before it
            // must be a line end of either kind, so the declaration sits on its own line even
            // where the input had everything on one line.
            std::size_t lineStart = once.find("<dpiAware ");
            while (lineStart > 0 && once[lineStart - 1] == ' ')
                --lineStart;
            EXPECT_TRUE(once[lineStart - 1] == '\n' || once[lineStart - 1] == '\r') << once;
        }
    }
}

TEST(Manifest, SetsTheExecutionLevelWhereverTheManifestAsksForOne) {
    // This manifest carries an asInvoker level inside trustInfo, to be replaced. kRichManifest has
    // no trustInfo and needs one added.
    const std::string launcherLike = R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="A" version="1.0.0.0"/>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
</assembly>)";
    for (const auto& [manifest, what] : {std::pair{launcherLike, "replaced"}, std::pair{kRichManifest, "added"}}) {
        for (const auto& [level, name] : {std::pair{ExecutionLevel::highestAvailable, "highestAvailable"},
                                          std::pair{ExecutionLevel::requireAdministrator, "requireAdministrator"},
                                          std::pair{ExecutionLevel::asInvoker, "asInvoker"}}) {
            ManifestChanges changes;
            changes.executionLevel = level;
            const std::string result = applied(manifest, changes);
            // Replaced or added, the result must hold exactly one element with the requested level
            // and uiAccess false. It sits inside a single asm.v3 trustInfo that comes before the
            // closing assembly tag.
            EXPECT_EQ(
                count(result, "<requestedExecutionLevel level=\"" + std::string(name) + "\" uiAccess=\"false\"/>"), 1u)
                << what << "\n"
                << result;
            EXPECT_EQ(count(result, "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">"), 1u) << what;
            EXPECT_LT(result.find("<trustInfo"), result.find("</assembly>")) << what;
        }
    }
}

TEST(Manifest, RefusesTextItCannotEditAndLeavesItAsItWas) {
    // Each malformed text is paired with a part of the error it must produce. The last text has an
    // assemblyIdentity only inside a dependency, which does not count as the assembly's own.
    const std::pair<const char*, const char*> cases[] = {
        {"", "no <assembly> root"},
        {"<assembly><assemblyIdentity name=\"a\"/>", "never closed"},
        {"<assembly><assemblyIdentity name=\"a\"/></dependency></assembly>", "closes no open element"},
        {"<assembly><assemblyIdentity name=\"a/></assembly>", "malformed attribute or no end"},
        {"<assembly><!-- open </assembly>", "has no end"},
        {"<assembly/><assembly/>", "more than one root"},
        {"<assembly><dependency><assemblyIdentity name=\"a\"/></dependency></assembly>", "no assembly identity"},
    };
    for (const auto& [text, reason] : cases) {
        std::string manifest = text, error;
        ManifestChanges changes;
        changes.identityName = "B";
        EXPECT_FALSE(applyManifestChanges(manifest, changes, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
        // A refusal leaves the text exactly as given, not partly edited.
        EXPECT_EQ(manifest, text);
    }
}

TEST(Manifest, RefusesTextsXmlCannotCarry) {
    const struct {
        std::u16string text;
        const char* refusal; // nullptr: carried
    } cases[] = {
        {u"Acme\tPlanner\r\n2", nullptr},
        {u"Acme \u00e9 \U0001F600 \uFFFD \uFFFC", nullptr},
        {u"Acme\u0007", "the description holds U+0007, which XML cannot carry"},
        {std::u16string(u"A\0B", 3), "holds U+0000"},
        {u"\u001F", "holds U+001F"},
        {u"A\uFFFE", "holds U+FFFE"},
        {u"A\uFFFF", "holds U+FFFF"},
        {u"A\xD83D", "holds U+D83D (an unpaired surrogate)"},
        {u"A\xDE00z", "holds U+DE00 (an unpaired surrogate)"},
        {u"\xDE00\xD83D", "holds U+DE00"},
    };
    for (const auto& c : cases) {
        ManifestChanges changes;
        changes.description = c.text;
        std::string manifest = kRichManifest, error;
        EXPECT_EQ(applyManifestChanges(manifest, changes, error), c.refusal == nullptr) << error;
        if (c.refusal) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            // As with malformed text, a refused description leaves the manifest untouched.
            EXPECT_EQ(manifest, kRichManifest);
        }
    }
    // The assembly name is checked the same way as the description, and its error says which text
    // holds the character.
    ManifestChanges changes;
    changes.identityName = "Acme\x01";
    std::string manifest = kRichManifest, error;
    EXPECT_FALSE(applyManifestChanges(manifest, changes, error));
    EXPECT_NE(error.find("the assembly name holds U+0001"), std::string::npos) << error;
}

// A manifest made of thousands of declarations, or of attributes with no tag after them, is
// edited in one pass over its text. Rewriting or searching the whole text once per element took
// minutes at these sizes; one pass takes milliseconds, so the bound leaves room for slow,
// sanitized and shared machines without letting the quadratic cost back in.
TEST(Manifest, EditsManyDeclarationsInOnePass) {
    // The pair of declarations, repeated 20000 times, goes just before longPathAware inside
    // windowsSettings. The second manifest is an assembly start tag with 200000 attributes and no
    // closing >, which must be refused within the bound rather than rescanned once per attribute.
    const std::string declaration =
        "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>\n"
        "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">System</dpiAwareness>\n";
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += declaration;
    const std::string settingsEnd = "      <longPathAware";
    std::string declarations = kRichManifest;
    declarations.insert(declarations.find(settingsEnd), many);
    std::string attributes = "<assembly manifestVersion=\"1.0\"";
    for (int i = 0; i < 200000; ++i)
        attributes += " a=''";
    const struct {
        const char* what;
        std::string manifest;
        bool edited;
    } cases[] = {{"declarations", declarations, true}, {"attributes without end", attributes, false}};
    for (const auto& c : cases) {
        ManifestChanges changes;
        changes.dpiAwareness = DpiAwareness::perMonitorV2;
        std::string manifest = c.manifest, error;
        // The steady clock measures elapsed time unaffected by changes to the wall clock.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(applyManifestChanges(manifest, changes, error), c.edited) << c.what << ": " << error;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
        if (c.edited) {
            // The same manifest as with one declaration: all of them gave way to the new pair.
            std::string one = kRichManifest;
            one.insert(one.find(settingsEnd), declaration);
            // The many-declaration result must equal the result for a single pair, leaving one
            // dpiAware and one dpiAwareness.
            EXPECT_EQ(manifest, applied(one, changes));
            EXPECT_EQ(count(manifest, "<dpiAware "), 1u);
            EXPECT_EQ(count(manifest, "<dpiAwareness "), 1u);
        }
    }
}

TEST(Manifest, ParsesTheOptionsValuesExactly) {
    // Option values match exactly and case-sensitively. "PerMonitorV2" and "requireadministrator"
    // are refused, and "none" is the spelling that selects unaware.
    DpiAwareness awareness{};
    ExecutionLevel level{};
    EXPECT_TRUE(parseDpiAwareness("per-monitor-v2", awareness) && awareness == DpiAwareness::perMonitorV2);
    EXPECT_TRUE(parseDpiAwareness("none", awareness) && awareness == DpiAwareness::unaware);
    EXPECT_FALSE(parseDpiAwareness("PerMonitorV2", awareness));
    EXPECT_TRUE(parseExecutionLevel("requireAdministrator", level) && level == ExecutionLevel::requireAdministrator);
    EXPECT_FALSE(parseExecutionLevel("requireadministrator", level));
}

// The launchers' own manifests: both builds take every change and still hold the common
// controls dependency.
TEST(Manifest, TheLaunchersManifestsTakeEveryChange) {
    // All four changes are applied at once through the resource tree. The manifest resource with
    // id 1 is then read back as text and searched for each result.
    for (const char* path : testing::kLaunchers) {
        VESK_LAUNCHER_OR_SKIP(launcher, path);
        PeImage image;
        ResourceTree tree;
        std::string error;
        ASSERT_TRUE(readPeImage(launcher, image, error) && readResourceTree(launcher, image, tree, error)) << error;
        ManifestChanges changes;
        changes.identityName = "Acme.Planner";
        changes.description = u"Acme Planner";
        changes.dpiAwareness = DpiAwareness::perMonitorV2;
        changes.executionLevel = ExecutionLevel::highestAvailable;
        ASSERT_TRUE(changeManifestResource(tree, changes, error)) << error;
        const Resource* manifest = tree.find({resource_type::manifest, {}}, {1, {}}, 0x409);
        // This check guards the dereference below in case the lookup finds no such resource.
        ASSERT_NE(manifest, nullptr);
        const std::string text(manifest->data.begin(), manifest->data.end());
        for (const char* expected :
             {"name=\"Acme.Planner\"", "<description>Acme Planner</description>", "PerMonitorV2, PerMonitor",
              "level=\"highestAvailable\"", "name=\"Microsoft.Windows.Common-Controls\""})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
        EXPECT_EQ(text.find("Vesk"), std::string::npos) << text;
    }
}

} // namespace
} // namespace vesk::pack
