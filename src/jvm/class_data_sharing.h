// Class data sharing ("Class Data Sharing"): the VM keeps the application's classes, loaded,
// verified and linked, in an archive that the next launch maps instead of loading them again.
// These are the decisions, as pure functions of what the launch found: which kind of archive the
// runtime can keep, what the cache folder holds and what to do with it, and the VM options.
#pragma once

#include "core/java_version.h"
#include "core/path_style.h"
#include "core/text.h"
#include "platform/files.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vesk {

// How a runtime keeps an archive of the application's classes.
enum class SharingMode {
    none,
    // Java 13 to 18: the VM writes the archive as it ends (-XX:ArchiveClassesAtExit), under a
    // name of this process's own; a later launch renames it into place and maps it
    // (-XX:SharedArchiveFile).
    archiveAtExit,
    // Java 19 and later: the VM makes, checks and renews the archive itself
    // (-XX:+AutoCreateSharedArchive).
    autoCreate,
};

// The release a version belongs to: 1.8.0_312 gives 8, 17.0.2 gives 17; 0 for no version.
std::int32_t featureRelease(const JavaVersion& version);

// The mode for a runtime's version; why not, in words, when none.
SharingMode sharingModeFor(const JavaVersion& version, WideString& reason);

// The first of the options (VM parameters, or the options of a variable the VM reads itself) that
// decides about sharing already, or with which the VM cannot keep an archive (it fails to start or
// to end): empty when there is none.
WideString conflictingOption(const StringList& options);

// The same for a variable's text, such as JAVA_TOOL_OPTIONS, whose options are separated by blanks.
WideString conflictingOptionIn(const WideString& text);

// Where the VM looks for the runtime's base archive, which an archive of the application's classes
// extends: classes.jsa beside the JVM library.
WideString baseArchiveOf(const WideString& jvmLibrary, PathStyle style);

// The runtime folder that holds a JVM library (bin\server\jvm.dll, lib/server/libjvm.so), with
// its separator at the end; empty when the path is too short to have one.
WideString runtimeFolderOf(const WideString& jvmLibrary, PathStyle style);

// The per-user folder of the application's archives, with its separator at the end:
// <cache root>\<Product Name>\<Product Code>\, where a name that cannot be a folder's is
// replaced (an empty or unusable Product Name by the executable's name) and an empty Product Code
// leaves its level out. `cacheRoot` ends with a separator.
WideString archiveFolder(const WideString& cacheRoot, const WideString& productName, const WideString& productCode,
                         const WideString& executable, PathStyle style);

// What the application's files in the folder are called: the executable's name without its
// extension, with the characters a file name cannot hold removed.
WideString archiveApplicationName(const WideString& executable, PathStyle style);

// What an archive depends on, as the VM checks it: change any of it and the VM refuses the archive,
// so it is part of the archive's name.
struct ArchiveKeyInputs {
    WideString runtimeFolder;
    WideString version;
    WideString jvmLibrary;
    platform::FileStamp jvmLibraryStamp;
    platform::FileStamp baseArchiveStamp;
    StringList vmOptions; // every option but the class path, and JAVA_TOOL_OPTIONS
    std::vector<std::pair<WideString, platform::FileStamp>> classPath; // each entry as resolved
};

// 64-bit FNV-1a: a short, stable name for a text (not a secret, nor proof against collisions made
// on purpose: the folder is the user's own).
std::uint64_t fnv1a64(std::string_view bytes);

// The archive's key: 16 lower-case hex digits.
WideString archiveKey(const ArchiveKeyInputs& inputs);

// The names the application's files take in the folder. `app` is archiveApplicationName.
//   <app>-<key>.jsa            the archive the VM keeps itself (autoCreate)
//   <app>-<key>-<check>.jsa    a finished archive of archiveAtExit, with the fingerprint of its
//                              length and header page (16 hex digits) in its name: a file cut
//                              short, overwritten or brought from elsewhere is seen for what it is
//                              and never reaches the VM (which fails on one cut short)
//   <app>-<key>-<pid>.part     an archive being written by the process <pid> as it ends
//   <app>-<key>.failed         one byte for each attempt that left no archive
enum class CacheFileKind { archive, checkedArchive, partial, failures };

struct CacheFileName {
    CacheFileKind kind;
    WideString application;
    WideString key;
    std::uint64_t number = 0; // the fingerprint of a checked archive, the writer's process id of a partial one
};

// The name read as one of the application's files; nothing for any other file.
std::optional<CacheFileName> parseCacheFileName(WideView name, WideView application);
WideString cacheFileName(const CacheFileName& name);

// A file of the cache folder as the launch sees it.
struct CacheFile {
    WideString name;
    std::uint64_t size = 0;
    std::uint64_t ageSeconds = 0;
    bool archiveMagic = false;     // begins as an archive of the application's classes does
    std::uint64_t fingerprint = 0; // archiveFingerprint of an archive or a partial one
    bool writerRunning = false;    // for a partial archive: its writer may still be writing it
};

// The bytes of an archive that its fingerprint covers: its header page, which the VM writes last.
inline constexpr std::size_t fingerprintedBytes = 4096;

// What tells a finished archive from any other file: its length and its header page.
std::uint64_t archiveFingerprint(std::string_view headerPage, std::uint64_t size);

// What to do in the cache folder, and which archive the VM is to map or write.
struct CachePlan {
    WideString use;                // the archive to name with -XX:SharedArchiveFile; empty for none
    WideString promote;            // a finished partial archive to rename to `use` first
    WideString write;              // the partial archive this launch's VM writes as it ends; empty for none
    StringList remove;             // files to remove: stale keys, broken or surplus archives
    std::uint32_t newFailures = 0; // attempts to add to the failures file
    bool clearFailures = false;    // the archive is made: the failures file goes
    WideString reason;             // why the launch neither maps nor writes an archive, when it does neither
};

// A VM that was given -XX:ArchiveClassesAtExit and did not start (its partial file stayed empty)
// counts as this many failed attempts; so many of them and the launch writes no more archives for
// that key.
inline constexpr std::uint32_t failedAttemptLimit = 3;

// A partial archive whose writer seems alive this long after its last write was left by a process
// whose id has since been reused: writing an archive takes seconds.
inline constexpr std::uint64_t partialArchiveLifetimeSeconds = 24 * 60 * 60;

// The smallest finished archive: its header page.
inline constexpr std::uint64_t smallestArchive = fingerprintedBytes;

// The first bytes of an archive of the application's classes (a dynamic archive), as the VM
// writes them on the machines the launcher runs on (little-endian 0xf00baba8).
inline constexpr std::string_view dynamicArchiveMagic{"\xa8\xab\x0b\xf0", 4};

CachePlan planCache(SharingMode mode, WideView application, WideView key, std::uint32_t processId,
                    const std::vector<CacheFile>& files);

// The options the plan gives the VM, the archive folder ending with its separator. Each comes
// before the vendor's VM parameters, so that logging the vendor asks for is theirs. Empty when the
// plan neither maps nor writes an archive.
StringList sharingOptions(SharingMode mode, const CachePlan& plan, const WideString& folder);

// Quiets the VM's messages about the archive ("[warning][cds] ..."): they go to the standard
// output, and a mismatch is expected once after each update.
inline constexpr char16_t quietSharingOption[] = u"-Xlog:cds*=off";

} // namespace vesk
