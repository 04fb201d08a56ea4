// Where native code is found: java.library.path and the process search path.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct LaunchContext;

// Cuts the text at its last separator `count` times; a text without one stays as it is.
WideString withoutLastComponents(WideString path, int count, PathStyle style);

// "Library Path", the application folder, ".", the old search path and the runtime's lib
// folder, before environment references are expanded.
WideString nativeLibraryPathTemplate(const WideString& libraryPath, const WideString& applicationFolder,
                                     const WideString& jvmLibraryPath, const WideString& searchPathVariable,
                                     PathStyle style);

// "System Path", the old search path and the runtime's bin folder, before expansion.
WideString searchPathTemplate(const WideString& systemPath, const WideString& jvmLibraryPath,
                              const WideString& searchPathVariable, PathStyle style);

// Sets the runtime's environment variables, the native library option (only with a "Library
// Path") and the new search path. Nothing here stops the launch.
void prepareNativePaths(LaunchContext& context);

} // namespace vesk
