// "explain": the launcher's own configuration and discovery for an installed executable, traced
// to standard output, without starting anything.
#include "tool/tool_commands.h"

#include "core/path_style.h"
#include "launcher/launch_sequence.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/module.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"
#include "tool/tool_output.h"

#include <cstdio>

namespace vesk::tool {

namespace {

constexpr FixedText kExplainUsage =
    "usage: vesk-pack explain <launcher executable> [-- <launcher arguments>]\n"
    "\n"
    "Runs the launcher's own configuration and runtime discovery for an installed launcher (the INI\n"
    "beside it, its built-in settings block, the per-user copy, the registry as that launcher sees\n"
    "it) and prints every setting with its origin, every runtime candidate with the reason it was\n"
    "taken or passed over, the runtime chosen, and the JVM options and class path a launch would\n"
    "use. Nothing is started, shown, written or loaded. Exit code 0 when a launch would go on to\n"
    "create the VM (or start the Pair Product), 1 when it would stop.\n";

// Prints each trace line as it comes, and lets no message box appear.
class StandardOutputTrace : public TraceSink {
  public:
    StandardOutputTrace() { trace::install(this); }
    ~StandardOutputTrace() override { trace::install(nullptr); }
    StandardOutputTrace(const StandardOutputTrace&) = delete;
    StandardOutputTrace& operator=(const StandardOutputTrace&) = delete;

    // A message's own line feeds stay line breaks (a message box would show them so); every
    // other control character in a line is shown escaped.
    void writeLine(const WideString& line) override {
        std::size_t start = 0;
        for (std::size_t end; (end = line.find(u'\n', start)) != WideString::npos; start = end + 1)
            tool::writeLine(Stream::output, toUtf8(WideView(line).substr(start, end - start)));
        tool::writeLine(Stream::output, toUtf8(WideView(line).substr(start)));
    }
    bool replacesMessageBoxes() const override { return true; }
};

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
    static constexpr const char16_t* renamed[][2] = {
        {u"ProgramFiles", u"ProgramFiles(x86)"},
        {u"CommonProgramFiles", u"CommonProgramFiles(x86)"},
    };
    for (const auto& pair : renamed) {
        const WideString value = platform::environmentVariable(pair[1]);
        if (!value.empty())
            platform::setEnvironmentVariable(pair[0], value);
    }
    const WideString architecture = platform::environmentVariable(u"PROCESSOR_ARCHITECTURE");
    platform::setEnvironmentVariable(u"PROCESSOR_ARCHITEW6432", architecture);
    platform::setEnvironmentVariable(u"PROCESSOR_ARCHITECTURE", u"x86");
}

} // namespace

int runExplain(const ToolArguments& arguments) {
    if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
        writeFixedText(Stream::output, kExplainUsage);
        return kToolSucceeded;
    }
    if (arguments.empty() || arguments.front() == "--" || (arguments.size() > 1 && arguments[1] != "--")) {
        writeFixedText(Stream::error, kExplainUsage);
        return kToolMisused;
    }
    StringList launcherArguments;
    for (std::size_t i = 2; i < arguments.size(); ++i)
        launcherArguments.push_back(fromUtf8(arguments[i]));

    const WideString launcherPath = platform::absolutePath(fromUtf8(arguments.front()));
    if (!platform::fileExists(launcherPath)) {
        writeLine(Stream::error, "vesk-pack explain: " + toUtf8(launcherPath) + ": no such file");
        return kToolFailed;
    }
    const std::uint16_t machine = platform::imageMachine(launcherPath);
    if (machine == 0) {
        writeLine(Stream::error, "vesk-pack explain: " + toUtf8(launcherPath) + ": not an executable image");
        return kToolFailed;
    }
    if (nativePathStyle == PathStyle::windows && platform::isI386Machine(machine) &&
        platform::isX86_64Machine(platform::processMachine()))
        adoptEnvironmentOf32BitProcess();

    LaunchContext context;
    context.launcherImage = LauncherImage{launcherPath, machine};
    writeLine(Stream::output,
              "explaining " + toUtf8(launcherPath) + " (" + machineName(machine) + "; registry: " +
                  toUtf8(registryViewName(launcherRegistryView(context, platform::RegistryView::standard))) + ")");
    std::fflush(stdout);

    bool wouldStart = false;
    {
        const StandardOutputTrace output;
        wouldStart = explainLaunch(context, std::move(launcherArguments));
    }
    if (!wouldStart)
        writeLine(Stream::output, "result: the launch would stop before creating the VM (see above)");
    else if (context.runPairProduct)
        writeLine(Stream::output, "result: the launch would start the Pair Product " + toUtf8(context.pairProduct));
    else
        writeLine(Stream::output, "result: runtime " + toUtf8(context.jvmLibraryPath));
    std::fflush(stdout);
    return wouldStart ? kToolSucceeded : kToolFailed;
}

} // namespace vesk::tool
