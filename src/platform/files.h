// File system queries and changes the launch logic needs.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::platform {

// True when a find-first-file on the exact path succeeds.
bool fileExists(const WideString& path);

// Creates one folder; a failure (such as an existing folder) is not reported.
void createDirectory(const WideString& path);

enum class FolderCreation { created, alreadyExists, failed };

// Creates one folder and says how it went; `error` holds the system error code of a failure.
FolderCreation createFolder(const WideString& path, std::uint32_t& error);

void removeFolder(const WideString& path);

// The first `limit` bytes of a file (all of a shorter one); nothing when it cannot be read.
std::optional<std::string> readFileStart(const WideString& path, std::size_t limit);

// The names (last components only) of the files and folders matching a pattern whose last
// component may hold "*" and "?", in the order the file system returns them.
StringList findFiles(const WideString& pattern);

} // namespace vesk::platform
