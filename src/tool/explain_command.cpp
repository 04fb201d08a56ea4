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

#include <cstdio>

namespace vesk::tool {

namespace {

constexpr const char* kExplainUsage =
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

    void writeLine(const WideString& line) override {
        const std::string text = toUtf8(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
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
        std::fputs(kExplainUsage, stdout);
        return kToolSucceeded;
    }
    if (arguments.empty() || arguments.front() == "--" || (arguments.size() > 1 && arguments[1] != "--")) {
        std::fputs(kExplainUsage, stderr);
        return kToolMisused;
    }
    StringList launcherArguments;
    for (std::size_t i = 2; i < arguments.size(); ++i)
        launcherArguments.push_back(fromUtf8(arguments[i]));

    const WideString launcherPath = platform::absolutePath(fromUtf8(arguments.front()));
    if (!platform::fileExists(launcherPath)) {
        std::fprintf(stderr, "vesk-pack explain: %s: no such file\n", toUtf8(launcherPath).c_str());
        return kToolFailed;
    }
    const std::uint16_t machine = platform::imageMachine(launcherPath);
    if (machine == 0) {
        std::fprintf(stderr, "vesk-pack explain: %s: not an executable image\n", toUtf8(launcherPath).c_str());
        return kToolFailed;
    }
    if (nativePathStyle == PathStyle::windows && platform::isI386Machine(machine) &&
        platform::isX86_64Machine(platform::processMachine()))
        adoptEnvironmentOf32BitProcess();

    LaunchContext context;
    context.launcherImage = LauncherImage{launcherPath, machine};
    std::printf("explaining %s (%s; registry: %s)\n", toUtf8(launcherPath).c_str(), machineName(machine),
                toUtf8(registryViewName(launcherRegistryView(context, platform::RegistryView::standard))).c_str());
    std::fflush(stdout);

    bool wouldStart = false;
    {
        const StandardOutputTrace output;
        wouldStart = explainLaunch(context, std::move(launcherArguments));
    }
    if (!wouldStart)
        std::puts("result: the launch would stop before creating the VM (see above)");
    else if (context.runPairProduct)
        std::printf("result: the launch would start the Pair Product %s\n", toUtf8(context.pairProduct).c_str());
    else
        std::printf("result: runtime %s\n", toUtf8(context.jvmLibraryPath).c_str());
    std::fflush(stdout);
    return wouldStart ? kToolSucceeded : kToolFailed;
}

} // namespace vesk::tool
