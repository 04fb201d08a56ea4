// "check": the INI file and the built-in block read together as the launcher will read them, and
// every problem named with its file, section, key and a fix. Silent when there is none.
#include "config/config_paths.h"
#include "core/path_style.h"
#include "core/text.h"
#include "pack/configuration_check.h"
#include "pack/embedded_jar.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/settings_block.h"
#include "platform/files.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"
#include "tool/tool_output.h"

namespace vesk::tool {

namespace {

// Printed to standard output when the parsed options carry --help. This happens after
// parseCommandOptions has succeeded and before the count of launchers is checked.
constexpr FixedText kCheckHelp =
    "usage: vesk-pack check <launcher> [--ini FILE] [--settings FILE]\n"
    "       vesk-pack check --settings FILE [--ini FILE]\n"
    "\n"
    "Reads the INI file and the built-in settings block together, as the launcher will (the block\n"
    "unlocked with the INI file's \"Upgrade Code\"), and reports every problem with its file,\n"
    "line, section and key and a one-line fix: sections and keys the launcher never reads,\n"
    "settings where the launcher does not read them from, repeated keys, values it does not\n"
    "accept (case-sensitive choices, versions, heap and stack sizes HotSpot refuses), a block the\n"
    "INI file does not unlock, a runtime search that can find nothing, a private runtime the\n"
    "launcher cannot load (built for the other machine or system), class path pieces that match\n"
    "nothing, \"Embedded Jar\" on a launcher that carries no jar, a main class that none of\n"
    "the jars holds, a single-instance main class without secondaryMain, a missing splash\n"
    "picture or one the splash cannot read, a relative \"JRE Path\". A Windows launcher's file\n"
    "names match without regard to case. Without a launcher the application's folder is not\n"
    "known: what lies there is not checked, and a runtime search that finds nothing unless a\n"
    "private runtime is shipped is a warning.\n"
    "\n"
    "  <launcher>        a Windows launcher (i686 or x86-64) or the Linux launcher; its INI file\n"
    "                    lies beside it, and its folder is the application's folder\n"
    "  --ini FILE        the INI file, when it is not (yet) beside the launcher\n"
    "  --settings FILE   the block's settings text before building (UTF-8): it stands for the\n"
    "                    launcher's block\n"
    "\n"
    "Prints nothing and exits with 0 for a configuration without problems. Exit code 1 when an\n"
    "error is found (the launch would fail or not do what the files say); warnings alone (things\n"
    "that may be meant, such as a class path piece the installer has not laid down yet) are\n"
    "printed and exit with 0. Exit code 2 for a wrong command line.\n";

// Reports a wrong command line on standard error, with a pointer to --help, and yields the code
// the help text documents for a wrong command line.
int misuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack check: " + message);
    writeLine(Stream::error, "(vesk-pack check --help lists the options)");
    return kToolMisused;
}

// For input that cannot be read or understood. Unlike misuse it adds no --help hint, and it yields
// the same failure code that an error finding gives.
int refuse(const std::string& message) {
    writeLine(Stream::error, "vesk-pack check: " + message);
    return kToolFailed;
}

// Keeps everything before the last separator, where a Windows path counts both slashes. For
// example, "C:\app\run.exe" gives "C:\app", and a path with no separator gives ".".
WideString folderOf(const WideString& path) {
    const std::size_t separator = path.find_last_of(nativePathStyle == PathStyle::windows ? u"\\/" : u"/");
    return separator == WideString::npos ? WideString(u".") : path.substr(0, separator);
}

// The launcher's kind from its image: PE32 or PE32+ with resources, or an ELF file.
bool readLauncher(const std::string& path, pack::CheckInput& input, pack::ResourceTree& tree, std::string& error) {
    // The whole file is read into memory, because both the PE parser and the jar probe work on
    // these bytes.
    pack::Bytes file;
    if (!readWholeFile(path, file, error))
        return false;
    pack::PeImage image;
    std::string peError;
    // The PE parse is tried first. Its error is kept apart from error so that, if the file is
    // neither kind, the final message can quote why the PE parse failed.
    if (pack::readPeImage(file, image, peError)) {
        input.launcher = image.is64 ? pack::LauncherKind::windows64 : pack::LauncherKind::windows32;
        // A zero resource-directory address means there are no resources: the tree stays empty but
        // is still handed over. A directory that is present but fails to parse fails the whole
        // read, with the path put in front of the message.
        if (image.directory(pack::kResourceDirectory).rva != 0 && !pack::readResourceTree(file, image, tree, error)) {
            error = path + ": " + error;
            return false;
        }
        input.resources = &tree;
        // The jar probe looks at the bytes from imageEnd onward, that is, whatever follows the
        // image.
        input.carriesJar = pack::carriesEmbeddedJar(file, image.imageEnd);
        return true;
    }
    // Only the four magic bytes are tested. For an ELF launcher, resources and carriesJar are left
    // as they were.
    if (file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F') {
        input.launcher = pack::LauncherKind::linux;
        return true;
    }
    error = path + ": neither a Windows launcher (" + peError + ") nor an ELF file";
    return false;
}

} // namespace

// Fills one CheckInput from the launcher, the INI path and the settings file, runs
// checkConfiguration once, and prints each finding followed by a count line. When --ini is given,
// no INI path is derived from the launcher.
int runCheck(const ToolArguments& arguments) {
    CommandOptions options;
    std::string error;
    if (!parseCommandOptions(arguments, {"ini", "settings"}, options, error))
        return misuse(error);
    if (options.help) {
        writeFixedText(Stream::output, kCheckHelp);
        return kToolSucceeded;
    }
    // The only positional argument allowed is the launcher.
    if (options.positional.size() > 1)
        return misuse("expects at most one launcher");
    // Any one of the three sources is enough. With only --settings, no INI name or path is set.
    if (options.positional.empty() && !options.has("ini") && !options.has("settings"))
        return misuse("expects a launcher, --ini or --settings");

    pack::CheckInput input;
    // The tree lives here rather than inside readLauncher, because input.resources keeps a pointer
    // to it until checkConfiguration returns.
    pack::ResourceTree tree;
    if (!options.positional.empty()) {
        const std::string& launcher = options.positional.front();
        if (!readLauncher(launcher, input, tree, error))
            return refuse(error);
        // executableName keeps the name as typed, while executablePath and applicationFolder come
        // from the absolute path.
        input.executableName = launcher;
        const WideString path = platform::absolutePath(fromUtf8(launcher));
        input.applicationFolder = folderOf(path);
        input.executablePath = path;
        // The INI rule follows the launcher's kind, not this tool's host. So a Windows launcher
        // checked on Linux still gets Windows path handling.
        const PathStyle style = input.launcher == pack::LauncherKind::linux ? PathStyle::posix : PathStyle::windows;
        if (!options.has("ini")) {
            // The launcher's own rule, applied to the name as given.
            const std::optional<WideString> ini = iniPathFor(fromUtf8(launcher), style);
            // iniName is derived from the name as typed and iniPath from the absolute path, both
            // by the same rule.
            if (!ini)
                return refuse(launcher + ": the launcher finds no INI file for a name without \".\"");
            input.iniName = toUtf8(*ini);
            input.iniPath = *iniPathFor(path, style);
        }
    }
    // --ini sets both the name and the path, whether or not a launcher was given.
    if (options.has("ini")) {
        input.iniName = options.value("ini");
        // The profile reader takes a name without a folder from the Windows folder: a full path.
        input.iniPath = platform::absolutePath(fromUtf8(input.iniName));
    }
    // The settings file is read whole and decoded to wide text. A read error is refused as is, and
    // a decode error is refused with the file name in front.
    if (options.has("settings")) {
        pack::Bytes file;
        WideString text;
        if (!readWholeFile(options.value("settings"), file, error))
            return refuse(error);
        if (!pack::readSettingsText(file, text, error))
            return refuse(options.value("settings") + ": " + error);
        input.settingsText = std::move(text);
        input.settingsName = options.value("settings");
    }

    // checkConfiguration runs once, and its findings are printed in the order it returns them.
    const pack::Findings findings = pack::checkConfiguration(input);
    std::size_t errors = 0;
    for (const pack::Finding& finding : findings) {
        writeLine(Stream::output, pack::findingText(finding));
        // Only findings of error severity count as errors; every other finding counts as a warning
        // in the summary.
        errors += finding.severity == pack::Severity::error ? 1 : 0;
    }
    // An empty list prints no summary, so a clean configuration prints nothing at all. For
    // example, one error among three findings prints "1 error, 2 warnings".
    if (!findings.empty())
        writeLine(Stream::output, std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                                      std::to_string(findings.size() - errors) +
                                      (findings.size() - errors == 1 ? " warning" : " warnings"));
    // Warnings alone still end with success.
    return errors != 0 ? kToolFailed : kToolSucceeded;
}

} // namespace vesk::tool
