// Appending the application's jar to a launcher, for "Embedded Jar": the executable itself goes
// on the class path, so it must also be a valid zip archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::pack {

// Appends `jar` to `image` with its offsets as they are, relative to the jar's own start (as in a
// self-extracting archive), and one byte more of comment when that makes the length even.
// Refuses (false, `error` says why, `image` unchanged) what is not a zip archive, a damaged
// directory and ZIP64 archives.
bool appendEmbeddedJar(std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& jar, std::string& error);

// Whether the bytes of `file` from `overlayStart` on (after the image's sections) hold a zip
// archive's end record whose directory lies among them: an appended jar, with or without the
// signature that may follow it.
bool carriesEmbeddedJar(const std::vector<std::uint8_t>& file, std::size_t overlayStart);

} // namespace vesk::pack
