// System libraries loaded when first needed rather than through the executable's import table.
//
// What only a dialog, the splash picture or the download link needs (the common controls, the
// shell, COM and the OLE picture loader) is loaded at the moment it is shown: a launch that shows
// none of them never loads these libraries or runs their start-up code, which under Wine brings up
// the display driver and the theming engine long before the VM is created.
#pragma once

#include "platform/module.h"

#include <windows.h>

namespace vesk::platform {

// A system library by its file name, from the system folder only: a copy planted beside the
// launcher, in the current folder or on the Path is never picked up. A library the manifest
// redirects (the common controls 6) comes from the side-by-side store, as when it is imported.
// Never unloaded: window classes and objects it makes outlive the call that loaded it. nullptr
// and the system's error code when it cannot be loaded.
HMODULE loadSystemLibrary(const wchar_t* fileName);

// An export of a system library loaded as above; nullptr when the library or the export is missing.
template <typename Function> Function systemFunction(const wchar_t* fileName, const char* exportName) {
    const HMODULE library = loadSystemLibrary(fileName);
    if (!library)
        return nullptr;
    std::uint32_t error = 0;
    return exportedFunction<Function>(library, exportName, error);
}

} // namespace vesk::platform
