// The Windows build of the profile query tool: the same program as the host's, over the Win32 profile calls.
#include "../../tools/ini_read.cpp"
