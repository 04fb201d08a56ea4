/*
 * Takes the command from the first argument and hands the rest to that command's run function,
 * whose exit code becomes the tool's. Version and help requests print to standard output and
 * succeed. No arguments, or an unknown word, print the usage to standard error and give
 * kToolMisused.
 */
#include "tool/tool_main.h"

#include "tool/tool_commands.h"
#include "tool/tool_output.h"

#include <string_view>

namespace vesk::tool {

namespace {

constexpr FixedText kUsage = "usage: vesk-pack <command> [options]\n"
                             "\n"
                             "commands:\n"
                             "  build    write a branded copy of a launcher (icon, version information,\n"
                             "           built-in settings block, embedded jar)\n"
                             "  show     list an executable's resources, version information and built-in block\n"
                             "  explain  show what a launch beside an installed application would decide\n"
                             "  check    report every problem of a launcher's INI file and built-in block\n"
                             "\n"
                             "vesk-pack <command> --help describes a command's options;\n"
                             "vesk-pack --version prints the version of vesk-pack and of the launchers\n"
                             "it comes with.\n";

} // namespace

int toolMain(const ToolArguments& commandLine) {
    if (commandLine.empty()) {
        writeFixedText(Stream::error, kUsage);
        return kToolMisused;
    }
    const std::string_view command = commandLine.front();
    // A copy without the command word, so each run function sees only its own arguments: {"check",
    // "a.ini"} gives {"a.ini"}.
    const ToolArguments arguments(commandLine.begin() + 1, commandLine.end());
    if (command == "build")
        return runBuild(arguments);
    if (command == "show")
        return runShow(arguments);
    if (command == "explain")
        return runExplain(arguments);
    if (command == "check")
        return runCheck(arguments);
    if (command == "--version" || command == "-V") {
        // VESK_VERSION must be a string literal, because it is joined to the text at compile time.
        writeLine(Stream::output, "vesk-pack " VESK_VERSION);
        return kToolSucceeded;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        writeFixedText(Stream::output, kUsage);
        return kToolSucceeded;
    }
    // The unknown word comes from the user, so it goes through writeLine, which escapes its
    // control characters.
    writeLine(Stream::error, "vesk-pack: unknown command \"" + commandLine.front() + "\"");
    writeLine(Stream::error, "");
    writeFixedText(Stream::error, kUsage);
    return kToolMisused;
}

} // namespace vesk::tool
