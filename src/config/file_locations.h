// The launcher's INI file and the per-user copies.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

// The launcher INI beside the executable; false (without a message of its own) when there is none.
bool findIniFile(const LaunchContext& context, WideString& path);

// The per-user copy of the INI of `sourcePath`, its folders created when asked; empty without an
// APPDATA named in full.
WideString perUserIniFile(const LaunchContext& context, const WideString& sourcePath, bool createFolders);

// Why APPDATA gives no per-user copy, for the decision trace ("APPDATA is not set"); empty when it
// names a folder in full.
WideString noPerUserCopyReason(const LaunchContext& context);

// The per-user copy of the launcher's own INI; empty when the executable path cannot be had.
WideString launcherPerUserIniFile(const LaunchContext& context, bool createFolders);

bool isNtPlatform();

} // namespace vesk
