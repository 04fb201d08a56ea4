#include "tool/tool_commands.h"

#include <cstdio>

namespace vesk::tool {

// Not built yet in this tree.
int runBuild(const ToolArguments&) {
    std::fputs("vesk-pack: the build command is not available in this build\n", stderr);
    return kToolFailed;
}

} // namespace vesk::tool
