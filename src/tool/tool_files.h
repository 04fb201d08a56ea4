// Reading and writing whole files for the tool's commands; paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::tool {

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Writes a new temporary file beside `path` and renames it over `path`, so that a reader never sees
// half a file and a failure leaves no output behind. The temporary file is always created new:
// a file or link that already has its name is never written through.
bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

// True when both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);

} // namespace vesk::tool
