#include "launcher/launcher_main.h"

// The command line is read again from the system (/proc/self/cmdline).
int main() { return vesk::launcherMain(); }
