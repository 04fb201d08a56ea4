#include "instance/forwarded_arguments.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The first instance reads whatever a later instance, or any process of the user, left in the
// shared block. Whatever the area holds, the list read back has no zero unit in its texts, an
// empty text only in first position, and reads back the same once written again when it fits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    InstanceBlock block{};
    std::memcpy(&block, data, std::min(size, sizeof(block)));
    const StringList list = readForwardedArguments(block);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].find(u'\0') != WideString::npos || (i > 0 && list[i].empty()))
            std::abort();
    }
    InstanceBlock written{};
    if (encodeForwardedArguments(list, written) && readForwardedArguments(written) != list)
        std::abort();
    return 0;
}
