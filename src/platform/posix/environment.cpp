#include "platform/environment.h"

#include <cstdlib>
#include <unistd.h>

namespace vesk::platform {

WideString environmentVariable(const WideString& name) {
    const char* value = std::getenv(toUtf8(name).c_str());
    return value ? fromUtf8(value) : WideString();
}

void setEnvironmentVariable(const WideString& name, const WideString& value) {
    setenv(toUtf8(name).c_str(), toUtf8(value).c_str(), 1);
}

// The same %NAME% syntax as on Windows, so that settings read alike on both targets.
WideString expandEnvironmentStrings(const WideString& text) {
    WideString result;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find(u'%', position);
        const std::size_t close = open == WideString::npos ? WideString::npos : text.find(u'%', open + 1);
        if (close == WideString::npos) {
            result += text.substr(position);
            break;
        }
        result += text.substr(position, open - position);
        const WideString name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(toUtf8(name).c_str());
        if (value) {
            result += fromUtf8(value);
            position = close + 1;
        } else {
            result += text.substr(open, close - open); // unknown: kept, its closing % may open the next
            position = close;
        }
    }
    return result;
}

WideString searchPathVariable() { return u"PATH"; }

void setCurrentDirectory(const WideString& folder) {
    [[maybe_unused]] const int ignored = chdir(toUtf8(folder).c_str()); // not reported, as on Windows
}

} // namespace vesk::platform
