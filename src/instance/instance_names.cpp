/*
 * Derives the name that the instances of one launcher share from its executable path.
 */
#include "instance/instance_names.h"

#include "platform/process.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr std::size_t pathBufferUnits = 260;

} // namespace

WideString instanceObjectName(const WideString& executablePath, PathStyle style) {
    // Longer paths are cut, not refused: 259 units plus a terminating zero fill the 260-unit
    // buffer.
    WideString name = executablePath.substr(0, pathBufferUnits - 1);
    std::replace(name.begin(), name.end(), separatorOf(style), u'_');
    return name;
}

WideString instanceObjectName() {
    WideString path;
    std::uint32_t error = 0;
    if (!platform::executablePath(path, error))
        return {};
    return instanceObjectName(path, nativePathStyle);
}

} // namespace vesk
