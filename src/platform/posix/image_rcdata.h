// RCDATA resources of a Windows (PE) image read as a file: a Windows launcher explained here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::platform {

// The data of the RCDATA resource numbered `id` (its first language) in the image's bytes; empty
// when the image has none or is no valid PE image. Every offset is checked against the bytes.
std::vector<std::uint8_t> imageRcData(std::string image, std::uint32_t id);

} // namespace vesk::platform
