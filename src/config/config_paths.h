// Where the configuration files lie: pure rules over paths, the separator style a parameter.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

#include <optional>

namespace vesk {

// The launcher INI beside the executable: everything up to and including the last "." of the
// whole path, then "ini"; nothing when the path has no ".". On POSIX an executable whose file
// name has no "." takes its path plus ".ini".
std::optional<WideString> iniPathFor(const WideString& executablePath, PathStyle style);

// The product name without the characters a folder name cannot hold: \ ? " | > < : / *
WideString folderSafeProductName(const WideString& productName);

struct PerUserLocation {
    WideString productFolder; // APPDATA, separator, product name
    WideString codeFolder;    // productFolder, separator, product code
    WideString file;          // codeFolder, separator, the source's file name with ".ini"
};

// The per-user copy of the INI of `sourcePath` (the launcher or its pair product). Without an
// APPDATA named in full there is none (every field empty): the folders would otherwise hang from
// the current folder or the root of the current drive ("\" even gave a network path to a host
// named after the product), where anybody may put a copy that names a runtime for this user.
PerUserLocation perUserLocation(const WideString& appData, const WideString& productName, const WideString& productCode,
                                const WideString& sourcePath, PathStyle style);

} // namespace vesk
