// Where native code is found: java.library.path and the process search path.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct LaunchContext;

// Cuts the text at its last separator `count` times; a text without one stays as it is.
WideString withoutLastComponents(WideString path, int count, PathStyle style);

// A Windows launcher's native library path: "Library Path", the application folder, the old
// search path, the runtime's lib folder and ".", before environment references are expanded.
WideString nativeLibraryPathTemplate(const WideString& libraryPath, const WideString& applicationFolder,
                                     const WideString& jvmLibraryPath, const WideString& searchPathVariable,
                                     PathStyle style);

// A Windows launcher's search path: "System Path", the old search path and the runtime's bin
// folder, before expansion.
WideString searchPathTemplate(const WideString& systemPath, const WideString& jvmLibraryPath,
                              const WideString& searchPathVariable, PathStyle style);

// The variable the Linux VM reads its first native library folders from, and the folders it
// searches after them when it is given no java.library.path. That list is built into the VM and
// differs between builds: OpenJDK's own (/usr/java/packages/lib:/usr/lib64:/lib64:/lib:/usr/lib)
// and the multiarch one of Debian's packages. Both are kept, each in its own order, so that a
// runtime of either kind finds what it would find by itself.
inline constexpr char16_t linuxLoaderPathVariable[] = u"LD_LIBRARY_PATH";
inline constexpr char16_t linuxVmLibraryFolders[] =
    u"/usr/java/packages/lib:/usr/lib/x86_64-linux-gnu/jni:/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu:"
    u"/usr/lib/jni:/usr/lib64:/lib64:/lib:/usr/lib";

// The list without its empty elements, each of which a POSIX reader takes for the current folder.
WideString withoutEmptyElements(const WideString& list, PathStyle style);

// A POSIX launcher's native library path: "Library Path" (its references expanded), the
// application folder, the folders of the loader's variable, the VM's own folders and the runtime's
// lib folder. There is no current folder in it: the Linux VM adds none, and no empty element is
// left to stand for one.
WideString posixNativeLibraryPath(const WideString& expandedLibraryPath, const WideString& applicationFolder,
                                  const WideString& loaderPath, const WideString& jvmLibraryPath);

// A POSIX launcher's search path: "System Path" (expanded), the old PATH and the runtime's bin
// folder, without empty elements.
WideString posixSearchPath(const WideString& expandedSystemPath, const WideString& oldPath,
                           const WideString& jvmLibraryPath);

// Sets the runtime's environment variables, the native library option (only with a "Library
// Path") and the new search path. Nothing here stops the launch.
void prepareNativePaths(LaunchContext& context);

} // namespace vesk
