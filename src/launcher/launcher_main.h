#pragma once

#include <cstdint>

namespace vesk {

// The launch from start to teardown; the result is the process exit code.
std::int32_t launcherMain();

} // namespace vesk
