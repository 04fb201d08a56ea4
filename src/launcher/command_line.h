// The launcher's command line and the splitting rule it shares with the "Cmd" setting.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

// Only the space separates; a double quote is special only at the start of an argument.
StringList splitCommandLine(const WideString& text);

// Fills `arguments` from the process's command line, without the program name.
void parseCommandLine(LaunchContext& context);

// The pure part of parseCommandLine: trims system whitespace, splits, drops the first entry.
StringList argumentsOf(const WideString& commandLine);

} // namespace vesk
