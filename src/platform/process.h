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
// no inherited handles. False when it could not be started, with the system's error code in
// `error`. With `waitForExit`, `exitCode` is its exit code, read after it ended (0 when it cannot
// be read); without, it is 0 at once.
bool startProgram(const WideString& program, bool waitForExit, std::int32_t& exitCode, std::uint32_t& error);

} // namespace vesk::platform
