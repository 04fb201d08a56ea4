#include "platform/environment.h"

#include <cstdlib>

namespace vesk::platform {

WideString environmentVariable(const WideString& name) {
    const char* value = std::getenv(toUtf8(name).c_str());
    return value ? fromUtf8(value) : WideString();
}

} // namespace vesk::platform
