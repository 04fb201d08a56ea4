/*
 * Carries out the packer's build command, which writes a changed copy of a launcher executable. It
 * checks the command line and turns the options into version, manifest and settings changes before
 * reading the input, so a misused command fails before any file is read. Next it reads the
 * launcher as a PE image with its resource tree, applies the icon, version, manifest and
 * settings-block changes to the tree, and writes the tree back. It then appends the jar, sets the
 * subsystem, updates the checksum last, and only then writes the output. A failure at any step
 * returns before replaceFile, so nothing is written.
 */
#include "core/text.h"
#include "pack/embedded_jar.h"
#include "pack/icon_file.h"
#include "pack/manifest.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/settings_block.h"
#include "pack/version_info.h"
#include "resources/resource_ids.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"
#include "tool/tool_output.h"

#include <algorithm>

namespace vesk::tool {

namespace {

// Printed unchanged for --help; the refusals it lists correspond to the refuse calls in runBuild.
constexpr FixedText kBuildHelp =
    "usage: vesk-pack build <launcher.exe> <output.exe> [options]\n"
    "\n"
    "Writes a copy of a launcher (i686 or x86-64) with the application's resources. The launcher\n"
    "itself is never changed; every other resource (messages, dialogs, manifest) is kept.\n"
    "\n"
    "  --icon FILE                the .ico file: every image in it becomes the main icon\n"
    "  --file-version N[.N[.N[.N]]]\n"
    "                             fixed file version, one to four numbers from 0 to 65535 (the\n"
    "                             missing ones are 0: 2.1 is 2.1.0.0); also the \"FileVersion\"\n"
    "                             string and the manifest's assembly version\n"
    "  --product-version N[.N[.N[.N]]]\n"
    "                             fixed product version, written the same way (also the\n"
    "                             \"ProductVersion\" string); by default the file version, when\n"
    "                             that is given\n"
    "  --company TEXT             \"CompanyName\"\n"
    "  --description TEXT         \"FileDescription\" (and the manifest's description)\n"
    "  --product-name TEXT        \"ProductName\" (and the manifest's assembly name, made of its\n"
    "                             letters, digits, \"-\" and \"_\")\n"
    "  --copyright TEXT           \"LegalCopyright\"; the launcher's licence notice moves to\n"
    "                             \"Comments\"\n"
    "  --original-filename TEXT   \"OriginalFilename\"; by default the output's file name\n"
    "  --internal-name TEXT       \"InternalName\"; by default the original file name without\n"
    "                             its extension\n"
    "  --dpi-awareness KIND       the manifest's DPI awareness: none (the default), system or\n"
    "                             per-monitor-v2\n"
    "  --execution-level LEVEL    the manifest's requested execution level: asInvoker (the\n"
    "                             default), highestAvailable or requireAdministrator\n"
    "  --settings FILE            INI-style text (UTF-8) stored as the built-in settings block;\n"
    "                             needs --upgrade-code, the INI file's \"Upgrade Code\"\n"
    "  --upgrade-code CODE        printable ASCII, as the INI file states it\n"
    "  --key-text TEXT            the block's second-stage key (printable ASCII); by default a\n"
    "                             random one is made\n"
    "  --jar FILE                 appends the application's jar, for \"Embedded Jar\"\n"
    "  --console                  a console program: started from a console, the application's\n"
    "                             standard streams are that console, and every message box is\n"
    "                             also written to standard error (by default the launcher's own\n"
    "                             kind, a GUI program)\n"
    "\n"
    "Refused, with exit code 1 and nothing written: an input that is not a PE image or is\n"
    "truncated, has no resource section or a damaged one, is already signed (sign after build),\n"
    "carries data after its sections, or keeps other tables among its resources with no room in\n"
    "its headers for a new resource section; a damaged icon file or one whose images share bytes;\n"
    "a malformed version number; more icons than the launcher has free numbers for; an upgrade code\n"
    "or key text that is not printable ASCII; a manifest description (--description, else\n"
    "--product-name or the output's name) holding a character XML cannot carry (a control character\n"
    "other than tab, line feed and carriage return, U+FFFE or U+FFFF); a settings file that is not\n"
    "UTF-8; a jar that is not a zip.\n"
    "The version information and the manifest name the product (or the output's name), never the\n"
    "launcher; a \"CompanyName\", \"FileDescription\" or \"ProductName\" left as the launcher's own\n"
    "is reported as a warning.\n"
    "Settings the launcher never reads from the block (the \"Product Information\" and \"Display\"\n"
    "sections, unknown sections and keys) are reported as warnings, and so is an upgrade code that\n"
    "is not a GUID.\n";

// Options that take a value; "console" is in kBuildFlags because it takes none.
const std::set<std::string> kBuildOptions = {"icon",          "file-version",  "product-version", "company",
                                             "description",   "product-name",  "copyright",       "original-filename",
                                             "internal-name", "settings",      "upgrade-code",    "key-text",
                                             "jar",           "dpi-awareness", "execution-level"};
const std::set<std::string> kBuildFlags = {"console"};

// For problems with the inputs or their contents: the exit code is kToolFailed, with no hint about
// options.
int refuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack build: " + message);
    return kToolFailed;
}

// For a malformed command line: the exit code is kToolMisused, followed by a pointer to the help.
int misuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack build: " + message);
    writeLine(Stream::error, "(vesk-pack build --help lists the options)");
    return kToolMisused;
}

// The output's file name, and that name without its extension: the defaults of the names the
// version information and the manifest give the executable.
struct OutputName {
    std::string file;
    std::string stem;
};

// Both separators are recognised on any host: "dist\App.setup.exe" gives "App.setup.exe" and
// "App.setup", while ".hidden" (dot at 0) or "App" keeps the whole name as the stem.
OutputName outputName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    return {file, dot == std::string::npos || dot == 0 ? file : file.substr(0, dot)};
}

// An absent option leaves out unset and succeeds; only a value that is present but malformed sets
// error.
bool readVersionNumber(const CommandOptions& options, const char* option, std::optional<pack::VersionNumber>& out,
                       std::string& error) {
    if (!options.has(option))
        return true;
    pack::VersionNumber number{};
    if (!pack::parseVersionNumber(options.value(option), number)) {
        error = "--" + std::string(option) + " \"" + options.value(option) +
                "\" is not a version of one to four numbers from 0 to 65535 (such as 1.2.3.4)";
        return false;
    }
    out = number;
    return true;
}

bool readVersionChanges(const CommandOptions& options, const OutputName& name, pack::VersionChanges& changes,
                        std::string& error) {
    // Without a version of its own, the product is at the file's version.
    const char* productVersion = options.has("product-version") ? "product-version" : "file-version";
    if (!readVersionNumber(options, "file-version", changes.fileVersion, error) ||
        !readVersionNumber(options, productVersion, changes.productVersion, error))
        return false;
    // The strings keep the text as typed, so "2.1" stays "2.1" while the fixed version becomes
    // 2.1.0.0.
    if (options.has("file-version"))
        changes.strings.emplace_back(u"FileVersion", fromUtf8(options.value("file-version")));
    if (options.has(productVersion))
        changes.strings.emplace_back(u"ProductVersion", fromUtf8(options.value(productVersion)));
    const std::pair<const char*, const char16_t*> strings[] = {{"company", u"CompanyName"},
                                                               {"description", u"FileDescription"},
                                                               {"product-name", u"ProductName"},
                                                               {"copyright", u"LegalCopyright"}};
    // Only the options given add strings; the other keys keep the launcher's values.
    for (const auto& [option, key] : strings)
        if (options.has(option))
            changes.strings.emplace_back(key, fromUtf8(options.value(option)));
    // Renamed executables keep telling their own names, not the launcher's. A stated original name
    // is the file's name to be (the output may be a step before signing, Acme-unsigned.exe).
    const OutputName original =
        options.has("original-filename") ? outputName(options.value("original-filename")) : name;
    changes.strings.emplace_back(u"OriginalFilename", fromUtf8(original.file));
    changes.strings.emplace_back(
        u"InternalName", fromUtf8(options.has("internal-name") ? options.value("internal-name") : original.stem));
    // The MIT licence asks that its notice go wherever the launcher goes: a vendor's copyright
    // takes "LegalCopyright", and the notice stays in "Comments".
    const std::string notice = VESK_LICENCE_NOTICE;
    if (options.has("copyright") && options.value("copyright").find(notice) == std::string::npos)
        changes.requiredComment = fromUtf8(notice);
    return true;
}

bool readManifestChanges(const CommandOptions& options, const OutputName& name,
                         const std::optional<pack::VersionNumber>& fileVersion, pack::ManifestChanges& changes,
                         std::string& error) {
    // The identity name falls back from the product name to the output's stem, then to
    // "Application", whenever the chosen text leaves no usable name.
    const std::string product = options.has("product-name") ? options.value("product-name") : name.stem;
    changes.identityName = pack::assemblyIdentityName(fromUtf8(product));
    if (changes.identityName.empty())
        changes.identityName = pack::assemblyIdentityName(fromUtf8(name.stem));
    if (changes.identityName.empty())
        changes.identityName = "Application";
    // Set only when a file version was given; otherwise identityVersion stays empty.
    if (fileVersion)
        changes.identityVersion = pack::versionText(*fileVersion);
    // Always set, falling back to the product text, which itself defaults to the output's stem, so
    // runBuild can dereference it.
    changes.description = fromUtf8(options.has("description") ? options.value("description") : product);
    if (options.has("dpi-awareness")) {
        pack::DpiAwareness awareness{};
        if (!pack::parseDpiAwareness(options.value("dpi-awareness"), awareness)) {
            error =
                "--dpi-awareness \"" + options.value("dpi-awareness") + "\" is none of none, system and per-monitor-v2";
            return false;
        }
        changes.dpiAwareness = awareness;
    }
    if (options.has("execution-level")) {
        pack::ExecutionLevel level{};
        if (!pack::parseExecutionLevel(options.value("execution-level"), level)) {
            error = "--execution-level \"" + options.value("execution-level") +
                    "\" is none of asInvoker, highestAvailable and requireAdministrator";
            return false;
        }
        changes.executionLevel = level;
    }
    return true;
}

// Only a manifest resource named 1 counts; a manifest under any other name leaves this false.
bool hasManifest(const pack::ResourceTree& tree) {
    return std::any_of(tree.resources.begin(), tree.resources.end(), [](const pack::Resource& resource) {
        return resource.type == pack::ResourceName{pack::resource_type::manifest, {}} &&
               resource.name == pack::ResourceName{1, {}};
    });
}

// Names the version strings that still call the executable by the launcher's name.
void warnAboutLauncherNames(const pack::ResourceTree& tree) {
    // When the version resource cannot be summarised, no warnings are given and the build goes on.
    pack::VersionSummary summary;
    std::string error;
    if (!pack::summarizeVersionResource(tree, summary, error))
        return;
    const std::pair<const char16_t*, const char*> named[] = {
        {u"CompanyName", "company"}, {u"FileDescription", "description"}, {u"ProductName", "product-name"}};
    for (const auto& name : named) {
        const char16_t* key = name.first; // a plain variable: lambdas may not capture structured bindings
        const char* option = name.second;
        const bool leftOver = std::any_of(summary.tables.begin(), summary.tables.end(), [&](const auto& table) {
            return std::any_of(table.strings.begin(), table.strings.end(), [&](const auto& entry) {
                std::string text = toUtf8(entry.second);
                // Lower-cases ASCII letters only, so "VESK" and "Vesk" both match and other bytes
                // stay unchanged.
                std::transform(text.begin(), text.end(), text.begin(),
                               [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
                // The key must match exactly; the launcher's name may appear anywhere in the
                // value.
                return entry.first == key && text.find("vesk") != std::string::npos;
            });
        });
        if (leftOver)
            writeLine(Stream::error,
                      "vesk-pack build: warning: \"" + toUtf8(key) + "\" still names the launcher: give --" + option);
    }
}

} // namespace

int runBuild(const ToolArguments& arguments) {
    CommandOptions options;
    std::string error;
    if (!parseCommandOptions(arguments, kBuildOptions, options, error, kBuildFlags))
        return misuse(error);
    if (options.help) {
        writeFixedText(Stream::output, kBuildHelp);
        return kToolSucceeded;
    }
    // Options are allowed anywhere, but there must be exactly two positional arguments.
    if (options.positional.size() != 2)
        return misuse("expects the launcher and the output file");
    // Both or neither: either one alone is misuse.
    if (options.has("settings") != options.has("upgrade-code"))
        return misuse("--settings and --upgrade-code go together");
    if (options.has("key-text") && !options.has("settings"))
        return misuse("--key-text needs --settings");
    const std::string& input = options.positional[0];
    const std::string& output = options.positional[1];
    // Checked before anything is read, so the launcher can never be overwritten.
    if (sameFile(input, output))
        return refuse("the output would replace the launcher it is built from: name another file");

    const OutputName name = outputName(output);
    pack::VersionChanges versionChanges;
    pack::ManifestChanges manifestChanges;
    // Both readers share error, and the first failure stops the check, so only one message is
    // reported.
    if (!readVersionChanges(options, name, versionChanges, error) ||
        !readManifestChanges(options, name, versionChanges.fileVersion, manifestChanges, error))
        return misuse(error);
    // The upgrade code is checked only when a settings block will be written, since it is required
    // only together with --settings.
    if (options.has("settings") && !pack::checkPassphrase("the upgrade code", options.value("upgrade-code"), error))
        return refuse(error);
    if (options.has("key-text") && !pack::checkPassphrase("the key text", options.value("key-text"), error))
        return refuse(error);
    // The manifest's description comes from the first of these given.
    const char* descriptionSource = options.has("description")    ? "--description"
                                    : options.has("product-name") ? "--product-name"
                                                                  : "the output's name";
    if (!pack::checkManifestText(descriptionSource, *manifestChanges.description, error))
        return refuse(error);

    pack::Bytes image;
    pack::PeImage layout;
    pack::ResourceTree tree;
    if (!readWholeFile(input, image, error))
        return refuse(error);
    // The resource tree is read from the whole image, using the section layout found in the PE
    // headers.
    if (!pack::readPeImage(image, layout, error) || !pack::readResourceTree(image, layout, tree, error))
        return refuse(input + ": " + error);

    if (options.has("icon")) {
        pack::Bytes iconFile;
        std::vector<pack::IconImage> icons;
        if (!readWholeFile(options.value("icon"), iconFile, error))
            return refuse(error);
        if (!pack::readIconFile(iconFile, icons, error))
            return refuse(options.value("icon") + ": " + error);
        // The icon file is fully decoded before the tree is touched, so a bad icon file leaves the
        // tree unchanged.
        if (!pack::replaceMainIcon(tree, icons, error))
            return refuse(input + ": " + error);
    }
    if (!pack::changeVersionResource(tree, versionChanges, error))
        return refuse(input + ": " + error);
    // Without a manifest, the name, version and description changes are dropped silently; only a
    // requested DPI awareness or execution level turns the missing manifest into a refusal.
    if (hasManifest(tree)) {
        if (!pack::changeManifestResource(tree, manifestChanges, error))
            return refuse(input + ": " + error);
    } else if (manifestChanges.dpiAwareness || manifestChanges.executionLevel) {
        return refuse(input + ": no application manifest to set the DPI awareness or execution level in");
    }
    // Runs after the version changes, so it names only strings that are still the launcher's.
    warnAboutLauncherNames(tree);
    if (options.has("settings")) {
        pack::Bytes settingsFile;
        WideString settings;
        if (!readWholeFile(options.value("settings"), settingsFile, error))
            return refuse(error);
        if (!pack::readSettingsText(settingsFile, settings, error))
            return refuse(options.value("settings") + ": " + error);
        for (const pack::Finding& warning : pack::settingsWarnings(settings, options.value("settings")))
            writeLine(Stream::error, "vesk-pack build: " + pack::findingText(warning));
        // Not a GUID is only a warning; checkPassphrase has already accepted the code.
        if (!pack::isGuidText(fromUtf8(options.value("upgrade-code"))))
            writeLine(Stream::error, "vesk-pack build: warning: the upgrade code \"" + options.value("upgrade-code") +
                                         "\" is not a GUID: it keys the built-in block and stands for the product, "
                                         "and a code of no product's own is easily another's; give the product's "
                                         "own GUID, such as {0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
        std::string keyText = options.has("key-text") ? options.value("key-text") : std::string();
        // A random key text is made only when none was given.
        if (keyText.empty() && !pack::makeKeyText(keyText, error))
            return refuse(error);
        if (!pack::putSettingsBlock(tree, settings, options.value("upgrade-code"), keyText, error))
            return refuse(error);
    }
    // The resources are written into the image before the jar is appended, because the jar goes
    // after the sections.
    if (!pack::writeResourceTree(image, tree, error))
        return refuse(input + ": " + error);
    if (options.has("jar")) {
        pack::Bytes jar;
        if (!readWholeFile(options.value("jar"), jar, error))
            return refuse(error);
        if (!pack::appendEmbeddedJar(image, jar, error))
            return refuse(options.value("jar") + ": " + error);
    }
    // The system's loader reads the subsystem from the header alone: the same code runs as either.
    if (options.has("console") && !pack::setPeSubsystem(image, pack::kConsoleSubsystem, error))
        return refuse(error);
    // The checksum covers the whole file, the jar included: always the last change.
    if (!pack::updatePeChecksum(image, error))
        return refuse(error);
    // The only write of the output, reached only after every step above has succeeded.
    if (!replaceFile(output, image, error))
        return refuse(error);
    return kToolSucceeded;
}

} // namespace vesk::tool
