// File system queries and changes the launch logic needs.
#pragma once

#include "core/text.h"

namespace vesk::platform {

// True when a find-first-file on the exact path succeeds.
bool fileExists(const WideString& path);

// Creates one folder; a failure (such as an existing folder) is not reported.
void createDirectory(const WideString& path);

} // namespace vesk::platform
