// The launcher's own executable and the folder it lies in, which every subsystem builds paths on.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct LaunchContext;

// The full path of the launcher's executable; shows message 202 with 208 when it cannot be had.
bool getModulePath(const LaunchContext& context, WideString& path);

// The launcher's folder without a trailing separator ("C:\Apps\Acme\acme.exe" gives
// "C:\Apps\Acme"), as relative class path pieces are joined to it. A path without a separator
// stays whole; an empty one gives an empty folder.
inline WideString launcherFolder(const WideString& executablePath, PathStyle style) {
    return executablePath.substr(0, executablePath.rfind(separatorOf(style)));
}

// The launcher's folder with its trailing separator ("C:\Apps\Acme\"), as the native library
// path lists it and runtimes beside the launcher are looked for; empty for a path without a separator.
inline WideString launcherFolderWithSeparator(const WideString& executablePath, PathStyle style) {
    const std::size_t separator = executablePath.rfind(separatorOf(style));
    return separator == WideString::npos ? WideString() : executablePath.substr(0, separator + 1);
}

} // namespace vesk
