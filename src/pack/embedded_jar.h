// Appending the application's jar to a launcher, for "Embedded Jar": the executable itself goes
// on the class path, so it must also be a valid zip archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::pack {

// Appends `jar` to `image` with every offset of its central directory moved by the bytes in
// front of it, so that readers that trust the recorded offsets find the entries too. Refuses
// (false, `error` says why, `image` unchanged) what is not a zip archive, a damaged directory
// and ZIP64 archives.
bool appendEmbeddedJar(std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& jar, std::string& error);

} // namespace vesk::pack
