#include "core/text.h"
#include "tool/tool_main.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

// Arguments arrive as UTF-16 and are handed on as UTF-8; the reports are written as UTF-8 too.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    vesk::tool::ToolArguments arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vesk::toUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    return vesk::tool::toolMain(arguments);
}
