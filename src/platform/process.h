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

// Starts a program without arguments, with this process's environment and current directory and
// no inherited handles. With `waitForExit` the result is its exit code, read after it ended;
// it stays 0 when the program could not be started or its code cannot be read.
std::int32_t startProgram(const WideString& program, bool waitForExit);

} // namespace vesk::platform
