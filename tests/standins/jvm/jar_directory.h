// The entry names of a jar (a zip archive), read from its central directory as Java's zip reader
// reads it: from the end-of-central-directory record at the end of the file. Offsets are taken
// relative to where the directory really lies, so an archive appended to other bytes (an
// executable carrying its jar) reads as the bare archive does. Nothing is decompressed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standin {

// The names as stored (UTF-8, "/"-separated); nothing when the file cannot be read or is no zip
// archive, which Java's class loader skips.
std::optional<std::vector<std::string>> jarEntryNames(const std::wstring& path);

} // namespace standin
