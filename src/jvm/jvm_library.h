// Loading the chosen JVM library and resolving the JNI invocation entry points.
#pragma once

namespace vesk {

struct LaunchContext;

// Loads `jvmLibraryPath` for the rest of the process and sets both entry points; false after
// the message when the library cannot be loaded or lacks one of them.
bool loadJvmLibrary(LaunchContext& context);

} // namespace vesk
