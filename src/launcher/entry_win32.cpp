#include "launcher/launcher_main.h"

#include <windows.h>

// The command line, instance and show state are read again from the system where needed.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return vesk::launcherMain(); }
