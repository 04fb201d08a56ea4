// File system queries and changes the launch logic needs.
#pragma once

#include "core/text.h"
#include "platform/handle.h"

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

// The full form of a path, relative to the current directory, as the system would give it for a
// running executable; the path itself when that cannot be had.
WideString absolutePath(const WideString& path);

// A file opened for appending, created when missing, shared with other writers; every write
// lands at its end at once (nothing is buffered). Closed by its destructor. On POSIX a new file
// is readable by its owner only and a symbolic link at the path is not followed (no file then).
class AppendingFile {
  public:
    static AppendingFile open(const WideString& path);
    explicit operator bool() const { return handle_ != nullptr; }
    void write(const std::string& bytes) const;

  private:
    OwnedHandle handle_;
};

} // namespace vesk::platform
