// The tool's command dispatch, shared by the POSIX and Windows entry points.
#pragma once

#include "tool/tool_commands.h"

namespace vesk::tool {

// The command line without the program name, as UTF-8.
int toolMain(const ToolArguments& commandLine);

} // namespace vesk::tool
