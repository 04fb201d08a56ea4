#include "launcher/launcher_main.h"

#include <windows.h>

namespace {

// The JVM library is loaded by full path, but the libraries it imports are found through the
// system's search order, which includes the current directory: a folder that anyone can hand the
// user. A DLL directory takes the current directory's place in that order (for this process and
// the ones it starts) and leaves the rest, including the Path that leads to the runtime's bin
// folder. The system folder, searched right after anyway, adds nothing new; an empty directory
// would do the same on Windows, but some loaders that emulate it read an empty one as none.
void removeCurrentDirectoryFromDllSearch() {
    wchar_t systemFolder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
    SetDllDirectoryW(length > 0 && length < MAX_PATH ? systemFolder : L"");
}

} // namespace

// The command line, instance and show state are read again from the system where needed.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    removeCurrentDirectoryFromDllSearch();
    return vesk::launcherMain();
}
