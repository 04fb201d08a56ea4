#include "core/text.h"
#include "pack/embedded_jar.h"
#include "pack/icon_file.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/settings_block.h"
#include "pack/version_info.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"
#include "tool/tool_output.h"

namespace vesk::tool {

namespace {

constexpr FixedText kBuildHelp =
    "usage: vesk-pack build <launcher.exe> <output.exe> [options]\n"
    "\n"
    "Writes a copy of a launcher (i686 or x86-64) with the application's resources. The launcher\n"
    "itself is never changed; every other resource (messages, dialogs, manifest) is kept.\n"
    "\n"
    "  --icon FILE                the .ico file: every image in it becomes the main icon\n"
    "  --file-version N.N.N.N     fixed file version (also the \"FileVersion\" string)\n"
    "  --product-version N.N.N.N  fixed product version (also the \"ProductVersion\" string)\n"
    "  --company TEXT             \"CompanyName\"\n"
    "  --description TEXT         \"FileDescription\"\n"
    "  --product-name TEXT        \"ProductName\"\n"
    "  --copyright TEXT           \"LegalCopyright\"\n"
    "  --original-filename TEXT   \"OriginalFilename\"\n"
    "  --internal-name TEXT       \"InternalName\"\n"
    "  --settings FILE            INI-style text (UTF-8) stored as the built-in settings block;\n"
    "                             needs --upgrade-code, the INI file's \"Upgrade Code\"\n"
    "  --upgrade-code CODE        printable ASCII, as the INI file states it\n"
    "  --key-text TEXT            the block's second-stage key (printable ASCII); by default a\n"
    "                             random one is made\n"
    "  --jar FILE                 appends the application's jar, for \"Embedded Jar\"\n"
    "\n"
    "Refused, with exit code 1 and nothing written: an input that is not a PE image or is\n"
    "truncated, has no resource section or a damaged one, is already signed (sign after build),\n"
    "carries data after its sections, or keeps other tables among its resources with no room in\n"
    "its headers for a new resource section; a damaged icon file or one whose images share bytes;\n"
    "a malformed version number; more icons than the launcher has free numbers for; an upgrade code\n"
    "or key text that is not printable ASCII; a settings file that is not UTF-8; a jar that is not\n"
    "a zip.\n"
    "Settings the launcher never reads from the block (the \"Product Information\" and \"Display\"\n"
    "sections, unknown sections and keys) are reported as warnings.\n";

const std::set<std::string> kBuildOptions = {
    "icon",      "file-version",      "product-version", "company",  "description",  "product-name",
    "copyright", "original-filename", "internal-name",   "settings", "upgrade-code", "key-text",
    "jar"};

int refuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack build: " + message);
    return kToolFailed;
}

int misuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack build: " + message);
    writeLine(Stream::error, "(vesk-pack build --help lists the options)");
    return kToolMisused;
}

bool readVersionChanges(const CommandOptions& options, pack::VersionChanges& changes, std::string& error) {
    const auto version = [&](const char* option, const char16_t* stringKey, std::optional<pack::VersionNumber>& out) {
        if (!options.has(option))
            return true;
        pack::VersionNumber number{};
        if (!pack::parseVersionNumber(options.value(option), number)) {
            error = "--" + std::string(option) + " \"" + options.value(option) +
                    "\" is not a version of one to four numbers from 0 to 65535 (such as 1.2.3.4)";
            return false;
        }
        out = number;
        changes.strings.emplace_back(stringKey, fromUtf8(options.value(option)));
        return true;
    };
    if (!version("file-version", u"FileVersion", changes.fileVersion) ||
        !version("product-version", u"ProductVersion", changes.productVersion))
        return false;
    const std::pair<const char*, const char16_t*> strings[] = {{"company", u"CompanyName"},
                                                               {"description", u"FileDescription"},
                                                               {"product-name", u"ProductName"},
                                                               {"copyright", u"LegalCopyright"},
                                                               {"original-filename", u"OriginalFilename"},
                                                               {"internal-name", u"InternalName"}};
    for (const auto& [option, key] : strings)
        if (options.has(option))
            changes.strings.emplace_back(key, fromUtf8(options.value(option)));
    return true;
}

} // namespace

int runBuild(const ToolArguments& arguments) {
    CommandOptions options;
    std::string error;
    if (!parseCommandOptions(arguments, kBuildOptions, options, error))
        return misuse(error);
    if (options.help) {
        writeFixedText(Stream::output, kBuildHelp);
        return kToolSucceeded;
    }
    if (options.positional.size() != 2)
        return misuse("expects the launcher and the output file");
    if (options.has("settings") != options.has("upgrade-code"))
        return misuse("--settings and --upgrade-code go together");
    if (options.has("key-text") && !options.has("settings"))
        return misuse("--key-text needs --settings");
    const std::string& input = options.positional[0];
    const std::string& output = options.positional[1];
    if (sameFile(input, output))
        return refuse("the output would replace the launcher it is built from: name another file");

    pack::VersionChanges versionChanges;
    if (!readVersionChanges(options, versionChanges, error))
        return misuse(error);
    if (options.has("settings") && !pack::checkPassphrase("the upgrade code", options.value("upgrade-code"), error))
        return refuse(error);
    if (options.has("key-text") && !pack::checkPassphrase("the key text", options.value("key-text"), error))
        return refuse(error);

    pack::Bytes image;
    pack::PeImage layout;
    pack::ResourceTree tree;
    if (!readWholeFile(input, image, error))
        return refuse(error);
    if (!pack::readPeImage(image, layout, error) || !pack::readResourceTree(image, layout, tree, error))
        return refuse(input + ": " + error);

    if (options.has("icon")) {
        pack::Bytes iconFile;
        std::vector<pack::IconImage> icons;
        if (!readWholeFile(options.value("icon"), iconFile, error))
            return refuse(error);
        if (!pack::readIconFile(iconFile, icons, error))
            return refuse(options.value("icon") + ": " + error);
        if (!pack::replaceMainIcon(tree, icons, error))
            return refuse(input + ": " + error);
    }
    if ((versionChanges.fileVersion || versionChanges.productVersion || !versionChanges.strings.empty()) &&
        !pack::changeVersionResource(tree, versionChanges, error))
        return refuse(input + ": " + error);
    if (options.has("settings")) {
        pack::Bytes settingsFile;
        WideString settings;
        if (!readWholeFile(options.value("settings"), settingsFile, error))
            return refuse(error);
        if (!pack::readSettingsText(settingsFile, settings, error))
            return refuse(options.value("settings") + ": " + error);
        for (const pack::Finding& warning : pack::settingsWarnings(settings, options.value("settings")))
            writeLine(Stream::error, "vesk-pack build: " + pack::findingText(warning));
        std::string keyText = options.has("key-text") ? options.value("key-text") : std::string();
        if (keyText.empty() && !pack::makeKeyText(keyText, error))
            return refuse(error);
        if (!pack::putSettingsBlock(tree, settings, options.value("upgrade-code"), keyText, error))
            return refuse(error);
    }
    if (!pack::writeResourceTree(image, tree, error))
        return refuse(input + ": " + error);
    if (options.has("jar")) {
        pack::Bytes jar;
        if (!readWholeFile(options.value("jar"), jar, error))
            return refuse(error);
        if (!pack::appendEmbeddedJar(image, jar, error))
            return refuse(options.value("jar") + ": " + error);
    }
    // The checksum covers the whole file, the jar included: always the last change.
    if (!pack::updatePeChecksum(image, error))
        return refuse(error);
    if (!replaceFile(output, image, error))
        return refuse(error);
    return kToolSucceeded;
}

} // namespace vesk::tool
