// The packaging and diagnostics tool's commands. Each takes its own arguments (UTF-8, without the
// command's name), writes its report to standard output and its complaints to standard error,
// and gives the process exit code.
#pragma once

#include <string>
#include <vector>

namespace vesk::tool {

using ToolArguments = std::vector<std::string>;

// Exit codes shared by every command.
inline constexpr int kToolSucceeded = 0;
inline constexpr int kToolFailed = 1;  // the input cannot be honoured; nothing was written
inline constexpr int kToolMisused = 2; // unknown command or option, missing argument

// A branded copy of a launcher: icon, version information, built-in settings block, embedded jar.
int runBuild(const ToolArguments& arguments);

// An executable's resources, version information and (given the upgrade code) built-in block.
int runShow(const ToolArguments& arguments);

// What a launch beside an installed application would decide, without starting anything.
int runExplain(const ToolArguments& arguments);

// Every problem of a launcher's INI file and built-in block, read together as the launcher will.
int runCheck(const ToolArguments& arguments);

} // namespace vesk::tool
