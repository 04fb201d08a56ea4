// Resources of the launcher's executable.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <vector>

namespace vesk::platform {

// A string-table entry; empty when it does not exist.
WideString loadStringResource(std::uint32_t id);

// The bytes of an RCDATA resource, looked up in the user's language order; empty when absent.
std::vector<std::uint8_t> loadRcData(std::uint32_t id);

// The same from another executable, opened as a data file only (nothing of it runs).
std::vector<std::uint8_t> loadRcDataOf(const WideString& executablePath, std::uint32_t id);

} // namespace vesk::platform
