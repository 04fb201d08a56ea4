#include "tool/tool_commands.h"

#include <cstdio>

namespace vesk::tool {

// Not built yet in this tree.
int runExplain(const ToolArguments&) {
    std::fputs("vesk-pack: the explain command is not available in this build\n", stderr);
    return kToolFailed;
}

} // namespace vesk::tool
