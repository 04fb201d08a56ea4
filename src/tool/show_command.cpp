/*
 * Describes a Windows executable for the "show" command: its PE kind, machine, section count,
 * trailing bytes, embedded jar and signature, then its subsystem, its resource list and each
 * version resource. The file is read once and readPeImage parses its headers. readResourceTree
 * then fills the single tree that the resource listing, the version printing and the
 * settings-block search all walk. A file that is not a PE image, or whose resource directory fails
 * to parse, is refused before anything is printed. Given --upgrade-code, the built-in settings
 * block is deciphered and printed line by line.
 */
#include "config/built_in_block.h"
#include "config/split_text.h"
#include "core/text.h"
#include "pack/embedded_jar.h"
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

// Printed to standard output when the parsed options carry --help.
constexpr FixedText kShowHelp =
    "usage: vesk-pack show <file.exe> [--upgrade-code CODE]\n"
    "\n"
    "Lists the executable's kind and subsystem (GUI or console), its resources (type, name,\n"
    "language, size), its version information and whether it holds a built-in settings block.\n"
    "With --upgrade-code (the INI file's \"Upgrade Code\"), prints the block deciphered as the\n"
    "launcher deciphers it; exit code 1 when the code does not unlock it.\n";

// Reports a file that cannot be read, parsed or unlocked, with no --help hint, and yields the
// failure code.
int refuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack show: " + message);
    return kToolFailed;
}

// A numeric type indexes kNames by its id. Text types, ids past the end of the table and null
// slots fall back to describeResourceName. For example, id 3 prints ICON and id 13 falls back.
std::string typeName(const pack::ResourceName& type) {
    static const char* const kNames[] = {nullptr,  "CURSOR",       "BITMAP",       "ICON",  "MENU",
                                         "DIALOG", "STRING",       "FONTDIR",      "FONT",  "ACCELERATOR",
                                         "RCDATA", "MESSAGETABLE", "GROUP_CURSOR", nullptr, "GROUP_ICON",
                                         nullptr,  "VERSION",      "DLGINCLUDE",   nullptr, "PLUGPLAY",
                                         "VXD",    "ANICURSOR",    "ANIICON",      "HTML",  "MANIFEST"};
    if (!type.isText() && type.id < std::size(kNames) && kNames[type.id])
        return kNames[type.id];
    return pack::describeResourceName(type);
}

// Machines not named here print as four hex digits, so a value of 0x12 prints "0x0012".
std::string machineName(std::uint16_t machine) {
    switch (machine) {
    case 0x14C:
        return "i386";
    case 0x8664:
        return "x86-64";
    case 0xAA64:
        return "ARM64";
    default: {
        return formatted("0x%04X", machine);
    }
    }
}

// Only GUI and console are named; any other value prints in decimal.
std::string subsystemName(std::uint16_t subsystem) {
    switch (subsystem) {
    case pack::kGuiSubsystem:
        return "GUI";
    case pack::kConsoleSubsystem:
        return "console";
    default:
        return std::to_string(subsystem);
    }
}

// One row per resource, in the tree's order. The language is printed as four hex digits, and the
// size is the byte count of the resource data.
void printResources(const pack::ResourceTree& tree) {
    writeLine(Stream::output, "resources:");
    writeLine(Stream::output, formatted("  %-14s %-24s %-9s %s", "type", "name", "language", "size"));
    for (const pack::Resource& resource : tree.resources)
        writeLine(Stream::output, formatted("  %-14s %-24s 0x%04X    %zu", typeName(resource.type).c_str(),
                                            pack::describeResourceName(resource.name).c_str(), resource.language,
                                            resource.data.size()));
}

// Each version resource gets its own heading. One that fails to parse or summarize prints its
// error in place of its contents, and the remaining resources still follow.
void printVersionInfo(const pack::ResourceTree& tree) {
    for (const pack::Resource& resource : tree.resources) {
        if (resource.type != pack::ResourceName{pack::resource_type::version, {}})
            continue;
        pack::VersionBlock root;
        pack::VersionSummary summary;
        std::string error;
        writeLine(Stream::output, formatted("version information (%s, language 0x%04X):",
                                            pack::describeResourceName(resource.name).c_str(), resource.language));
        if (!pack::parseVersionInfo(resource.data, root, error) || !pack::summarizeVersionInfo(root, summary, error)) {
            writeLine(Stream::output, "  " + error);
            continue;
        }
        writeLine(Stream::output, "  file version:    " + pack::versionText(summary.fileVersion));
        writeLine(Stream::output, "  product version: " + pack::versionText(summary.productVersion));
        // Each string table is printed under its language text, with its key-value pairs indented
        // beneath it.
        for (const auto& table : summary.tables) {
            writeLine(Stream::output, "  strings " + toUtf8(table.language) + ":");
            for (const auto& [key, value] : table.strings)
                writeLine(Stream::output, "    " + toUtf8(key) + ": " + toUtf8(value));
        }
    }
}

} // namespace

// Exits with failure only when the file cannot be read or parsed, or the code does not unlock the
// block. No block at all, or a block shown without --upgrade-code, still succeeds.
int runShow(const ToolArguments& arguments) {
    CommandOptions options;
    std::string error;
    if (!parseCommandOptions(arguments, {"upgrade-code"}, options, error)) {
        writeLine(Stream::error, "vesk-pack show: " + error);
        writeLine(Stream::error, "(vesk-pack show --help lists the options)");
        return kToolMisused;
    }
    if (options.help) {
        writeFixedText(Stream::output, kShowHelp);
        return kToolSucceeded;
    }
    if (options.positional.size() != 1) {
        writeFixedText(Stream::error,
                       "vesk-pack show: expects one executable\n(vesk-pack show --help lists the options)\n");
        return kToolMisused;
    }
    const std::string& path = options.positional[0];
    pack::Bytes file;
    pack::PeImage image;
    pack::ResourceTree tree;
    if (!readWholeFile(path, file, error))
        return refuse(error);
    if (!pack::readPeImage(file, image, error))
        return refuse(path + ": " + error);
    // An image without resources is shown as such; a damaged resource directory is refused.
    const bool hasResources = image.directory(pack::kResourceDirectory).rva != 0;
    if (hasResources && !pack::readResourceTree(file, image, tree, error))
        return refuse(path + ": " + error);

    // "signed" rests only on a non-zero size in the certificate directory; the signature itself is
    // not verified.
    const pack::DataDirectory certificate = image.directory(pack::kCertificateDirectory);
    writeLine(Stream::output,
              path + formatted(": %s (%s), %zu sections, %zu bytes after the sections%s%s",
                               image.is64 ? "PE32+" : "PE32", machineName(image.machine).c_str(), image.sections.size(),
                               image.overlaySize(),
                               pack::carriesEmbeddedJar(file, image.imageEnd) ? " (an embedded jar)" : "",
                               certificate.size != 0 ? ", signed" : ""));
    writeLine(Stream::output, "subsystem: " + subsystemName(image.subsystem));
    if (!hasResources)
        writeLine(Stream::output, "resources: none");
    else
        printResources(tree);
    // Runs even without resources, in which case the empty tree prints nothing.
    printVersionInfo(tree);

    // The block is the RCDATA resource whose numeric name is kBlockSettingsResource. A text name
    // does not count, and any language matches.
    const pack::ResourceName rcdata{pack::resource_type::rcdata, {}};
    bool present = false;
    for (const pack::Resource& resource : tree.resources)
        present = present || (resource.type == rcdata && resource.name.id == pack::kBlockSettingsResource &&
                              !resource.name.isText());
    if (!present) {
        writeLine(Stream::output, "built-in settings block: none");
        return kToolSucceeded;
    }
    if (!options.has("upgrade-code")) {
        writeLine(Stream::output, "built-in settings block: present (--upgrade-code deciphers it)");
        return kToolSucceeded;
    }
    // decipherSettingsBlock returns a block either way, so success is judged by
    // isUnlockedBlockText on the deciphered text.
    const pack::DecipheredBlock block = pack::decipherSettingsBlock(tree, options.value("upgrade-code"));
    if (!isUnlockedBlockText(block.settings))
        return refuse("the upgrade code does not unlock the built-in settings block");
    // The key text derived from the upgrade code heads the listing.
    writeLine(Stream::output, "built-in settings block (key text " + toUtf8(block.keyText) + "):");
    // Line by line as the launcher splits the block, at CR LF: a lone CR or LF is shown escaped.
    for (const WideString& line : splitText(block.settings, u"\r\n"))
        writeLine(Stream::output, toUtf8(line));
    return kToolSucceeded;
}

} // namespace vesk::tool
