#include "platform/resources.h"

namespace vesk::platform {

// Host executables carry no resources, so they never have a built-in settings block.
std::vector<std::uint8_t> loadRcData(std::uint32_t) { return {}; }

std::vector<std::uint8_t> loadRcDataOf(const WideString&, std::uint32_t) { return {}; }

} // namespace vesk::platform
