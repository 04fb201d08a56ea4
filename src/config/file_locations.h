// The launcher's INI file and the per-user copies.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

// The launcher INI beside the executable; false (without a message of its own) when there is none.
bool findIniFile(const LaunchContext& context, WideString& path);

// The per-user copy of the INI of `sourcePath`, its folders created when asked; empty without
// APPDATA.
WideString perUserIniFile(const LaunchContext& context, const WideString& sourcePath, bool createFolders);

// The per-user copy of the launcher's own INI; empty when the executable path cannot be had.
WideString launcherPerUserIniFile(const LaunchContext& context, bool createFolders);

bool isNtPlatform();

} // namespace vesk
