#include "core/text.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/settings_block.h"
#include "pack/version_info.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"

#include <cstdio>

namespace vesk::tool {

namespace {

constexpr const char* kShowHelp =
    "usage: vesk-pack show <file.exe> [--upgrade-code CODE]\n"
    "\n"
    "Lists the executable's resources (type, name, language, size), its version information and\n"
    "whether it holds a built-in settings block. With --upgrade-code (the INI file's \"Upgrade\n"
    "Code\"), prints the block deciphered as the launcher deciphers it; exit code 1 when the code\n"
    "does not unlock it.\n";

int refuse(const std::string& message) {
    std::fprintf(stderr, "vesk-pack show: %s\n", message.c_str());
    return kToolFailed;
}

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

std::string machineName(std::uint16_t machine) {
    switch (machine) {
    case 0x14C:
        return "i386";
    case 0x8664:
        return "x86-64";
    case 0xAA64:
        return "ARM64";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", machine);
        return text;
    }
    }
}

void printResources(const pack::ResourceTree& tree) {
    std::printf("resources:\n  %-14s %-24s %-9s %s\n", "type", "name", "language", "size");
    for (const pack::Resource& resource : tree.resources)
        std::printf("  %-14s %-24s 0x%04X    %zu\n", typeName(resource.type).c_str(),
                    pack::describeResourceName(resource.name).c_str(), resource.language, resource.data.size());
}

void printVersionInfo(const pack::ResourceTree& tree) {
    for (const pack::Resource& resource : tree.resources) {
        if (resource.type != pack::ResourceName{pack::resource_type::version, {}})
            continue;
        pack::VersionBlock root;
        pack::VersionSummary summary;
        std::string error;
        std::printf("version information (%s, language 0x%04X):\n", pack::describeResourceName(resource.name).c_str(),
                    resource.language);
        if (!pack::parseVersionInfo(resource.data, root, error) || !pack::summarizeVersionInfo(root, summary, error)) {
            std::printf("  %s\n", error.c_str());
            continue;
        }
        std::printf("  file version:    %s\n  product version: %s\n", pack::versionText(summary.fileVersion).c_str(),
                    pack::versionText(summary.productVersion).c_str());
        for (const auto& table : summary.tables) {
            std::printf("  strings %s:\n", toUtf8(table.language).c_str());
            for (const auto& [key, value] : table.strings)
                std::printf("    %s: %s\n", toUtf8(key).c_str(), toUtf8(value).c_str());
        }
    }
}

bool isPrintableAscii(const WideString& text) {
    if (text.empty())
        return false;
    for (char16_t c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

} // namespace

int runShow(const ToolArguments& arguments) {
    CommandOptions options;
    std::string error;
    if (!parseCommandOptions(arguments, {"upgrade-code"}, options, error)) {
        std::fprintf(stderr, "vesk-pack show: %s\n(vesk-pack show --help lists the options)\n", error.c_str());
        return kToolMisused;
    }
    if (options.help) {
        std::fputs(kShowHelp, stdout);
        return kToolSucceeded;
    }
    if (options.positional.size() != 1) {
        std::fputs("vesk-pack show: expects one executable\n(vesk-pack show --help lists the options)\n", stderr);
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

    const pack::DataDirectory certificate = image.directory(pack::kCertificateDirectory);
    std::printf("%s: %s (%s), %zu sections, %zu bytes after the sections%s\n", path.c_str(),
                image.is64 ? "PE32+" : "PE32", machineName(image.machine).c_str(), image.sections.size(),
                image.overlaySize(), certificate.size != 0 ? ", signed" : "");
    if (!hasResources)
        std::puts("resources: none");
    else
        printResources(tree);
    printVersionInfo(tree);

    const pack::ResourceName rcdata{pack::resource_type::rcdata, {}};
    bool present = false;
    for (const pack::Resource& resource : tree.resources)
        present = present || (resource.type == rcdata && resource.name.id == pack::kBlockSettingsResource &&
                              !resource.name.isText());
    if (!present) {
        std::puts("built-in settings block: none");
        return kToolSucceeded;
    }
    if (!options.has("upgrade-code")) {
        std::puts("built-in settings block: present (--upgrade-code deciphers it)");
        return kToolSucceeded;
    }
    const pack::DecipheredBlock block = pack::decipherSettingsBlock(tree, options.value("upgrade-code"));
    if (!isPrintableAscii(block.keyText))
        return refuse("the upgrade code does not unlock the built-in settings block");
    std::printf("built-in settings block (key text %s):\n", toUtf8(block.keyText).c_str());
    std::string text = toUtf8(block.settings);
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines.push_back(text[i]);
    std::fputs(lines.c_str(), stdout);
    if (!lines.empty() && lines.back() != '\n')
        std::fputc('\n', stdout);
    return kToolSucceeded;
}

} // namespace vesk::tool
