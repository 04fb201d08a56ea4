/*
 * Cuts the path at its last separator up to `count` times, stopping early once none is left.
 */
#include "core/path_style.h"

namespace vesk {

WideString withoutLastComponents(WideString path, int count, PathStyle style) {
    for (int i = 0; i < count; ++i) {
        const std::size_t separator = path.rfind(separatorOf(style));
        if (separator == WideString::npos)
            break;
        path.resize(separator);
    }
    return path;
}

} // namespace vesk
