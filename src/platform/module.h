// Libraries loaded into the launcher's process for the rest of its life.
#pragma once

#include "core/text.h"

#include <cstdint>

namespace vesk::platform {

// Loads a library by its full path with the normal search order for its dependencies. The
// library is never unloaded; nullptr and the system error code on failure.
void* loadLibraryForever(const WideString& path, std::uint32_t& error);

// An exported function by its plain name; nullptr and the system error code when missing.
void* exportedFunction(void* library, const char* name, std::uint32_t& error);

// True when the file is a valid executable image built for another machine than this
// process's, so that it cannot be loaded here. Files that cannot be read count as loadable.
bool isForeignArchitectureImage(const WideString& path);

} // namespace vesk::platform
