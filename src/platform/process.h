// The launcher's own process: command line, module path, last error.
#pragma once

#include "core/text.h"

#include <cstdint>

namespace vesk::platform {

// The full command line as the starting process wrote it, program name first.
WideString processCommandLine();

// Full path of the launcher's executable. On failure `error` holds the system error code.
bool executablePath(WideString& path, std::uint32_t& error);

std::uint32_t lastError();

} // namespace vesk::platform
