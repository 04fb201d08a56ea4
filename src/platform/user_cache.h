// The user's own cache folder and the file operations that keep an archive there: files only this
// user may change, renamed into place in one step, and the processes that write them.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <vector>

namespace vesk::platform {

// The folder of the user's caches, with its separator at the end: %LOCALAPPDATA% on Windows (the
// local profile, not the roaming one: what is cached there is large and fits this machine only);
// $XDG_CACHE_HOME, else $HOME/.cache, on POSIX. Only a variable that names a folder in full
// counts; without one the result is empty and `reason` says why.
WideString userCacheFolder(WideString& reason);

// Makes the folder when it is missing (on POSIX for the user alone) and checks that it is the
// user's own: a folder, not a link, owned by this user, in which nobody else may create or
// replace files. False, with the reason in words, when it cannot be made or is not.
bool makeOwnFolder(const WideString& path, WideString& reason);

struct FolderFile {
    WideString name;
    std::uint64_t size = 0;
    std::uint64_t ageSeconds = 0; // since its last write
};

// The plain files of a folder (no folders, no links), in no particular order; none when it
// cannot be read.
std::vector<FolderFile> listFolderFiles(const WideString& folder);

// Creates a new empty file that only this user may read and write; false when something already
// has the name or it cannot be made.
bool createNewFile(const WideString& path);

// Renames a file over another in one step: whoever opens `to` meanwhile finds the old file or the
// new one, never neither and never a part.
bool replaceFile(const WideString& from, const WideString& to);

// Removes a file, also one marked read-only.
bool removeFile(const WideString& path);

// The bytes this user can still write on the folder's disk; 0 when that cannot be learnt.
std::uint64_t freeDiskSpace(const WideString& folder);

// (This process's own id: platform/instance_objects.h.)
// False only when no process of that id runs: it has ended (its id may be another's by now).
bool processMayBeRunning(std::uint32_t processId);

} // namespace vesk::platform
