// File system queries and changes the launch logic needs.
#pragma once

#include "core/text.h"
#include "platform/handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

// True when a find-first-file on the exact path succeeds.
bool fileExists(const WideString& path);

// What tells one state of a file from the next without reading it: its last write time and its
// size. A missing file has the empty stamp.
struct FileStamp {
    std::uint64_t lastWrite = 0; // in the system's own unit
    std::uint64_t size = 0;
    bool exists = false;
    bool directory = false;
    bool operator==(const FileStamp&) const = default;
};

// The file's stamp, from one attribute query.
FileStamp fileStamp(const WideString& path);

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
// is readable by its owner only, and there is no file when a symbolic link stands at the path or
// the file there belongs to another user.
class AppendingFile {
  public:
    static AppendingFile open(const WideString& path);
    explicit operator bool() const { return handle_ != nullptr; }
    void write(const std::string& bytes) const;

  private:
    OwnedHandle handle_;
};

// Creates the file, or empties the one there, and writes the bytes, as a Java program opens its
// own output file (a link is followed; a new file gets the mode any new file gets). False when
// it cannot be opened or written.
bool writeNewFile(const WideString& path, std::string_view bytes);

// A Windows drive and the folder of this machine that stands for it.
struct DriveFolder {
    char16_t letter; // upper case
    WideString folder;
};

// While it lives, on POSIX, the file functions above read a path of Windows form as Wine does:
// "C:\x\y" names <folder of C:>/x/y, with "." and ".." resolved as Windows resolves them (".."
// at the drive's root stays there: no path of a drive leaves its folder). A path on a drive
// without a folder (or on a network share) names no file of this machine: whether it exists is
// known only on the machine it comes from (see isCheckable). Windows has drives of its own and
// ignores the mapping. One lives at a time.
class DriveMapping {
  public:
    explicit DriveMapping(std::vector<DriveFolder> drives);
    ~DriveMapping();
    DriveMapping(const DriveMapping&) = delete;
    DriveMapping& operator=(const DriveMapping&) = delete;

    // The Windows form of a path of this machine, on the drive whose folder holds it most
    // closely; the path itself when no drive's folder holds it.
    WideString windowsPath(const WideString& path) const;

  private:
    std::vector<DriveFolder> drives_;
};

// False only for a path that a live DriveMapping leaves without a folder of this machine.
bool isCheckable(const WideString& path);

} // namespace vesk::platform
