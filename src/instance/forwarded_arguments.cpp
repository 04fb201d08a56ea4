#include "instance/forwarded_arguments.h"

#include <algorithm>
#include <iterator>

namespace vesk {

namespace {

constexpr std::size_t areaUnits = sizeof(InstanceBlock::forwardedArguments) / sizeof(char16_t);
constexpr std::size_t writableUnits = forwardedListLimit / 2;

} // namespace

bool encodeForwardedArguments(const StringList& arguments, InstanceBlock& block) {
    std::size_t bytes = 2;
    for (const WideString& argument : arguments)
        bytes += 2 * argument.size() + 2;
    if (bytes > forwardedListLimit)
        return false;
    char16_t* area = block.forwardedArguments;
    std::fill_n(area, writableUnits, u'\0');
    for (const WideString& argument : arguments)
        area = std::copy(argument.begin(), argument.end(), area) + 1;
    return true;
}

StringList readForwardedArguments(const InstanceBlock& block) {
    const char16_t* area = block.forwardedArguments;
    StringList list;
    WideString current;
    // The last unit examined is the one before the area's last; that one is only looked at as
    // the successor of a zero.
    for (std::size_t i = 0; i + 1 < areaUnits; ++i) {
        if (area[i] != 0) {
            current += area[i];
            continue;
        }
        list.push_back(std::move(current));
        current.clear();
        if (area[i + 1] == 0)
            return list;
    }
    return list;
}

} // namespace vesk
