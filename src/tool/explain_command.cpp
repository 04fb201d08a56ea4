// "explain": the launcher's own configuration and discovery for an installed executable, traced
// to standard output, without starting anything.
#include "tool/tool_commands.h"

#include "core/path_style.h"
#include "core/registry_export.h"
#include "launcher/launch_sequence.h"
#include "pack/exported_registry.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/module.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"
#include "tool/tool_output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace vesk::tool {

namespace {

// Printed to standard output for a leading --help or -h. It goes to standard error when
// parseRequest finds no launcher, an unknown option, or an option without its value.
constexpr FixedText kExplainUsage =
    "usage: vesk-pack explain [--registry FILE]... [--drive LETTER=FOLDER]... <launcher executable>\n"
    "                         [-- <launcher arguments>]\n"
    "\n"
    "Runs the launcher's own configuration and runtime discovery for an installed launcher (the INI\n"
    "beside it, its built-in settings block, the per-user copy, the registry as that launcher sees\n"
    "it) and prints every setting with its origin, every runtime candidate with the reason it was\n"
    "taken or passed over, the runtime chosen, and the JVM options and class path a launch would\n"
    "use. Nothing is started, shown, written or loaded. Exit code 0 when a launch would go on to\n"
    "create the VM (or start the Pair Product), 1 when it would stop.\n"
    "\n"
    "  --registry FILE       read the registry from FILE, what \"reg export\" wrote on the machine the\n"
    "                        launcher runs on (64-bit Windows: an i686 launcher reads the keys under\n"
    "                        WOW6432Node), in place of this machine's; may be given more than once\n"
    "  --drive LETTER=FOLDER on Linux, for a Windows launcher: the folder that stands for a drive, so\n"
    "                        that its runtimes are checked (a Wine prefix's drive_c for C:). Z: is /\n"
    "                        unless given; a folder on a drive without one is not checked and is\n"
    "                        taken to hold the server VM\n";

// The parsed command line: registry files in the order given, drive folders, the launcher path as
// typed, and the arguments after "--" already widened for the launcher.
struct ExplainRequest {
    std::vector<std::string> registryFiles;
    std::vector<platform::DriveFolder> drives;
    std::string launcher;
    StringList launcherArguments;
};

// "C=/srv/wine/drive_c": a letter, "=", a folder.
std::optional<platform::DriveFolder> parseDrive(const std::string& text) {
    // Needs at least a letter, "=" and one folder character. The letter is uppercased and the
    // folder made absolute, so "c=drive_c" becomes letter C with the absolute path of drive_c in
    // the current folder.
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    return platform::DriveFolder{static_cast<char16_t>(std::toupper(static_cast<unsigned char>(text[0]))),
                                 platform::absolutePath(fromUtf8(text.substr(2)))};
}

// False after the usage or the message when the arguments ask for nothing that can be done. The
// options may come before or after the launcher (as with the other commands); everything after
// "--" is the launcher's arguments.
bool parseRequest(const ToolArguments& arguments, ExplainRequest& request) {
    // i is declared outside the loop so that, once the loop stops at "--", the second loop can
    // resume just past it.
    std::size_t i = 0;
    bool launcherGiven = false;
    for (; i < arguments.size() && arguments[i] != "--"; ++i) {
        const std::string& argument = arguments[i];
        // Anything that does not start with "--" is taken as the launcher, so a later "-h" is read
        // as a launcher name.
        if (argument.rfind("--", 0) != 0) {
            if (launcherGiven) {
                writeLine(Stream::error, "vesk-pack explain: " + argument +
                                             ": expects one launcher; its arguments go after \"--\"\n"
                                             "(vesk-pack explain --help lists the options)");
                return false;
            }
            request.launcher = argument;
            launcherGiven = true;
            continue;
        }
        // An option with no value after it, or any option besides these two (including --help not
        // in first place), prints the whole usage text.
        if (i + 1 == arguments.size() || (argument != "--registry" && argument != "--drive")) {
            writeFixedText(Stream::error, kExplainUsage);
            return false;
        }
        // The next argument is consumed as the value even when it starts with "--".
        const std::string& value = arguments[++i];
        if (argument == "--registry") {
            request.registryFiles.push_back(value);
            continue;
        }
        const auto drive = parseDrive(value);
        if (!drive) {
            writeLine(Stream::error,
                      "vesk-pack explain: --drive " + value + ": give a letter and a folder, as C=FOLDER");
            return false;
        }
        request.drives.push_back(*drive);
    }
    // The loop may have ended at "--" or at the end of the arguments; either way, without a
    // launcher the usage is printed.
    if (!launcherGiven) {
        writeFixedText(Stream::error, kExplainUsage);
        return false;
    }
    // ++i steps past "--". When the loop ended at the end of the arguments, i already exceeds the
    // size, so nothing is added.
    for (++i; i < arguments.size(); ++i)
        request.launcherArguments.push_back(fromUtf8(arguments[i]));
    return true;
}

// Every export read into one registry; false after the message naming the file and line.
bool readRegistryExports(const std::vector<std::string>& files, RegistryExport& registry) {
    // All files are added into the one RegistryExport, in the order given, and reading stops at
    // the first file that fails.
    for (const std::string& file : files) {
        // At most maxFileSize + 1 bytes are read, one more than the limit, so an oversized file is
        // not cut down to exactly the limit.
        const auto bytes =
            platform::readFileStart(platform::absolutePath(fromUtf8(file)), RegistryExport::maxFileSize + 1);
        // The error starts as the message for an unreadable file, and add is given the same string
        // to fill when it rejects the content.
        std::string error = "cannot be read";
        if (!bytes || !registry.add(*bytes, error)) {
            writeLine(Stream::error, "vesk-pack explain: " + file + ": " + error);
            return false;
        }
    }
    return true;
}

// Prints each trace line as it comes, and lets no message box appear.
class StandardOutputTrace : public TraceSink {
  public:
    // The constructor installs this object as the global trace sink and the destructor removes it,
    // so the trace reaches standard output only while the object lives. Copies are deleted because
    // a copy's destructor would uninstall the sink.
    StandardOutputTrace() { trace::install(this); }
    ~StandardOutputTrace() override { trace::install(nullptr); }
    StandardOutputTrace(const StandardOutputTrace&) = delete;
    StandardOutputTrace& operator=(const StandardOutputTrace&) = delete;

    // A message's own line feeds stay line breaks (a message box would show them so); every
    // other control character in a line is shown escaped.
    void writeLine(const WideString& line) override {
        // Each "\n" ends one output line, and the text after the last one is written as its own
        // line, even when empty. For example, "a\nb" prints two lines, and "a\n" prints "a"
        // followed by an empty line.
        std::size_t start = 0;
        for (std::size_t end; (end = line.find(u'\n', start)) != WideString::npos; start = end + 1)
            tool::writeLine(Stream::output, toUtf8(WideView(line).substr(start, end - start)));
        tool::writeLine(Stream::output, toUtf8(WideView(line).substr(start)));
    }
    bool replacesMessageBoxes() const override { return true; }
};

// Only the two machines named in the usage get a name; anything else is "another machine".
const char* machineName(std::uint16_t machine) {
    if (platform::isI386Machine(machine))
        return "i686 (32-bit)";
    if (platform::isX86_64Machine(machine))
        return "x86-64";
    return "another machine";
}

// A 32-bit process on 64-bit Windows sees the 32-bit program folders in these variables; the
// option assembly expands them, so the explanation must see what that launcher would.
void adoptEnvironmentOf32BitProcess() {
    // Each pair copies the value of the "(x86)" variable over the plain name. An unset or empty
    // "(x86)" variable leaves the plain one as it is.
    static constexpr const char16_t* renamed[][2] = {
        {u"ProgramFiles", u"ProgramFiles(x86)"},
        {u"CommonProgramFiles", u"CommonProgramFiles(x86)"},
    };
    for (const auto& pair : renamed) {
        const WideString value = platform::environmentVariable(pair[1]);
        if (!value.empty())
            platform::setEnvironmentVariable(pair[0], value);
    }
    // The real architecture moves to PROCESSOR_ARCHITEW6432 and PROCESSOR_ARCHITECTURE becomes
    // x86, which is how WOW64 presents them to 32-bit processes.
    const WideString architecture = platform::environmentVariable(u"PROCESSOR_ARCHITECTURE");
    platform::setEnvironmentVariable(u"PROCESSOR_ARCHITEW6432", architecture);
    platform::setEnvironmentVariable(u"PROCESSOR_ARCHITECTURE", u"x86");
}

// Builds a comma-separated list in the given order: {"a.reg", "b.reg"} gives "a.reg, b.reg".
std::string joined(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : ", ") + file;
    return text;
}

} // namespace

// Only --help or -h in first place counts as help. After that, it parses the request, reads the
// registry exports, checks the launcher image, builds the LaunchContext, and runs explainLaunch
// with the trace going to standard output. It then prints one result line.
int runExplain(const ToolArguments& arguments) {
    if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
        writeFixedText(Stream::output, kExplainUsage);
        return kToolSucceeded;
    }
    ExplainRequest request;
    if (!parseRequest(arguments, request))
        return kToolMisused;
    RegistryExport registry;
    if (!readRegistryExports(request.registryFiles, registry))
        return kToolFailed;
    // exportedRegistry wraps registry and must outlive context, which keeps a pointer to it from
    // the registry step on.
    const ExportedRegistry exportedRegistry(registry);

    const WideString launcherPath = platform::absolutePath(fromUtf8(request.launcher));
    if (!platform::fileExists(launcherPath)) {
        writeLine(Stream::error, "vesk-pack explain: " + toUtf8(launcherPath) + ": no such file");
        return kToolFailed;
    }
    // A zero machine means the file is not an executable image.
    const std::uint16_t machine = platform::imageMachine(launcherPath);
    if (machine == 0) {
        writeLine(Stream::error, "vesk-pack explain: " + toUtf8(launcherPath) + ": not an executable image");
        return kToolFailed;
    }
    // Only an x86-64 Windows process explaining an i686 launcher adjusts its environment before
    // the explanation runs.
    if (nativePathStyle == PathStyle::windows && platform::isI386Machine(machine) &&
        platform::isX86_64Machine(platform::processMachine()))
        adoptEnvironmentOf32BitProcess();

    // A Windows launcher explained here sees its files through the drives, as under Wine.
    const bool foreignWindowsLauncher = nativePathStyle == PathStyle::posix && platform::isWindowsMachine(machine);
    // The mapping translates the launcher's absolute host path into the Windows form the launcher
    // itself would see.
    std::optional<platform::DriveMapping> driveMapping;
    LaunchContext context;
    context.launcherImage = LauncherImage{launcherPath, machine};
    if (foreignWindowsLauncher) {
        std::vector<platform::DriveFolder> drives = request.drives;
        // Z: is added as "/" only when no --drive names Z, so a Z given on the command line takes
        // precedence.
        if (std::none_of(drives.begin(), drives.end(), [](const auto& drive) { return drive.letter == u'Z'; }))
            drives.push_back({u'Z', u"/"}); // as Wine maps it
        driveMapping.emplace(std::move(drives));
        // From here on, the context sees a Windows path and Windows path style, not the host's.
        context.launcherImage.path = driveMapping->windowsPath(launcherPath);
        context.launcherImage.pathStyle = PathStyle::windows;
    }
    // The export replaces this machine's registry only when at least one file was given. A foreign
    // launcher without one has no registry at all, and this is said before the trace.
    if (!request.registryFiles.empty()) {
        context.launcherImage.registry = &exportedRegistry;
        writeLine(Stream::output, "registry: " + std::to_string(registry.keyCount()) + " keys read from the export " +
                                      joined(request.registryFiles) + ", as 64-bit Windows holds them");
    } else if (foreignWindowsLauncher) {
        writeLine(Stream::output,
                  "registry: none (this machine has none; give the launcher machine's with --registry)");
    }
    // The missing APPDATA note is printed for foreign Windows launchers only.
    if (foreignWindowsLauncher && platform::environmentVariable(u"APPDATA").empty())
        writeLine(Stream::output, "APPDATA: not set here, so no per-user copy is read (set it to the launcher "
                                  "machine's, in Windows form)");
    writeLine(Stream::output,
              "explaining " + toUtf8(context.launcherImage.path) + " (" + machineName(machine) + "; registry: " +
                  toUtf8(registryViewName(launcherRegistryView(context, platform::RegistryView::standard))) + ")");
    // Standard output is flushed so that the header lines are written out before explainLaunch
    // begins tracing.
    std::fflush(stdout);

    bool wouldStart = false;
    {
        // The sink is scoped to the explainLaunch call alone, so the result lines below are
        // written after it has been uninstalled.
        const StandardOutputTrace output;
        wouldStart = explainLaunch(context, std::move(request.launcherArguments));
    }
    // A library built for the other machine is taken, and then fails to load ("errno = 193"),
    // unless a Pair Product is there to start instead.
    const bool foreignLibrary =
        wouldStart && !context.runPairProduct && isForeignToLauncher(context, context.vm.jvmLibraryPath);
    // The result cases are tried in this order: the launch stops, then a Pair Product, then a
    // foreign library, then the runtime found.
    if (!wouldStart)
        writeLine(Stream::output, "result: the launch would stop before creating the VM (see above)");
    else if (context.runPairProduct)
        writeLine(Stream::output,
                  "result: the launch would start the Pair Product " + toUtf8(context.application->pairProduct));
    else if (foreignLibrary)
        writeLine(Stream::output, "result: the launch would fail to load " + toUtf8(context.vm.jvmLibraryPath) +
                                      ", built for another machine than the launcher (\"Failed to load Java VM "
                                      "library\", errno = 193)");
    else
        writeLine(Stream::output, "result: runtime " + toUtf8(context.vm.jvmLibraryPath));
    std::fflush(stdout);
    // A foreign library counts as failure even though explainLaunch reported that the launch would
    // go on.
    return wouldStart && !foreignLibrary ? kToolSucceeded : kToolFailed;
}

} // namespace vesk::tool
