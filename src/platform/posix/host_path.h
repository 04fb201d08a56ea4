// The file of this machine that a path names, through the live drive mapping (platform/files.h).
#pragma once

#include "core/text.h"

#include <string>

namespace vesk::platform {

// The path as this machine's file functions take it; empty for a path that names no file here.
std::string hostPath(const WideString& path);

} // namespace vesk::platform
