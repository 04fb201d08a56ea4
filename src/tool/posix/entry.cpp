/*
 * Hands the command-line arguments, without the program name, to toolMain.
 */
#include "tool/tool_main.h"

int main(int argc, char** argv) { return vesk::tool::toolMain(vesk::tool::ToolArguments(argv + 1, argv + argc)); }
