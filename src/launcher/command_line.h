// The launcher's command line: the arguments handed on to the application's main.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

// Fills `arguments` from the process's command line, without the program name.
void parseCommandLine(LaunchContext& context);

// The pure part of parseCommandLine: trims system whitespace, splits, drops the first entry.
StringList argumentsOf(const WideString& commandLine);

} // namespace vesk
