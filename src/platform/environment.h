// Environment variables and the current directory of the launcher's process.
#pragma once

#include "core/text.h"

namespace vesk::platform {

// The value of a variable; empty when it is not set.
WideString environmentVariable(const WideString& name);

// Sets a variable for this process and the processes it starts; a failure is not reported.
void setEnvironmentVariable(const WideString& name, const WideString& value);

// Replaces %NAME% references by the variables' values; references to unknown variables stay
// as written.
WideString expandEnvironmentStrings(const WideString& text);

// The name of the variable that lists the folders searched for programs and libraries.
WideString searchPathVariable();

// Makes a folder the current directory; a failure is not reported.
void setCurrentDirectory(const WideString& folder);

} // namespace vesk::platform
