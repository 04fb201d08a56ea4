/*
 * Turns the process's command line into the launch arguments: it trims and splits the line, then
 * drops the first entry, the program name.
 */
#include "launcher/command_line.h"

#include "core/split_command_line.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "shared/launch_context.h"

namespace vesk {

StringList argumentsOf(const WideString& commandLine) {
    StringList arguments = splitCommandLine(platform::trimmedOfSpace(commandLine));
    // The guard keeps erase from running on an empty list.
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

void parseCommandLine(LaunchContext& context) { context.arguments = argumentsOf(platform::processCommandLine()); }

} // namespace vesk
