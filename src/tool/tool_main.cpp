#include "tool/tool_main.h"

#include "tool/tool_commands.h"

#include <cstdio>
#include <string_view>

namespace vesk::tool {

namespace {

constexpr const char* kUsage = "usage: vesk-pack <command> [options]\n"
                               "\n"
                               "commands:\n"
                               "  build    write a branded copy of a launcher (icon, version information,\n"
                               "           built-in settings block, embedded jar)\n"
                               "  show     list an executable's resources, version information and built-in block\n"
                               "  explain  show what a launch beside an installed application would decide\n"
                               "\n"
                               "vesk-pack <command> --help describes a command's options.\n";

} // namespace

int toolMain(const ToolArguments& commandLine) {
    if (commandLine.empty()) {
        std::fputs(kUsage, stderr);
        return kToolMisused;
    }
    const std::string_view command = commandLine.front();
    const ToolArguments arguments(commandLine.begin() + 1, commandLine.end());
    if (command == "build")
        return runBuild(arguments);
    if (command == "show")
        return runShow(arguments);
    if (command == "explain")
        return runExplain(arguments);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kToolSucceeded;
    }
    std::fprintf(stderr, "vesk-pack: unknown command \"%s\"\n\n%s", commandLine.front().c_str(), kUsage);
    return kToolMisused;
}

} // namespace vesk::tool
