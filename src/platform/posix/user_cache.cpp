/*
 * Finds the user's cache folder from XDG_CACHE_HOME or HOME and does the POSIX file work for
 * keeping files there, converting each path to UTF-8 per call. makeOwnFolder creates the folder
 * for the user alone, then checks with lstat what actually stands at the path and reports in words
 * why it cannot be used. processMayBeRunning probes a process id with signal 0.
 */
#include "platform/user_cache.h"

#include "platform/posix/owned_handles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

WideString fullPathVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fromUtf8(value) : WideString();
}

WideString withSlash(WideString folder) {
    // Both callers pass only non-empty paths, so back() is defined.
    if (folder.back() != u'/')
        folder += u'/';
    return folder;
}

} // namespace

WideString userCacheFolder(WideString& reason) {
    const WideString cache = fullPathVariable("XDG_CACHE_HOME");
    if (!cache.empty())
        return withSlash(cache);
    const WideString home = fullPathVariable("HOME");
    if (!home.empty())
        return withSlash(home) + u".cache/";
    reason = u"neither XDG_CACHE_HOME nor HOME names a folder in full";
    return {};
}

bool makeOwnFolder(const WideString& path, WideString& reason) {
    const std::string folder = toUtf8(path);
    // An existing folder is accepted here and judged by the checks below, like a new one.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = u"the folder " + path + u" cannot be made (" + fromUtf8(std::strerror(errno)) + u")";
        return false;
    }
    struct stat status {};
    // lstat rather than stat, so a symbolic link is reported rather than followed to its target.
    if (lstat(folder.c_str(), &status) != 0) {
        reason = u"the folder " + path + u" cannot be read (" + fromUtf8(std::strerror(errno)) + u")";
        return false;
    }
    if (!S_ISDIR(status.st_mode))
        reason = u"the folder " + path + (S_ISLNK(status.st_mode) ? u" is a symbolic link" : u" is not a folder");
    else if (status.st_uid != geteuid())
        reason = u"the folder " + path + u" belongs to another user (uid " + decimalText(status.st_uid) + u")";
    else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        reason = u"the folder " + path + u" is open to other users' writing";
    // Success means no check set a reason, so `reason` must be empty on entry.
    return reason.empty();
}

std::vector<FolderFile> listFolderFiles(const WideString& folder) {
    std::vector<FolderFile> files;
    const OwnedDirectory directory(opendir(toUtf8(folder).c_str()));
    if (!directory)
        return files;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(directory.get())) {
        struct stat status {};
        // Links are not followed, and an entry that vanished since readdir fails fstatat and is
        // skipped.
        if (fstatat(dirfd(directory.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        // A last write in the future gives age 0: written 30 s ahead of now yields 0, not a
        // wrapped huge number.
        const std::time_t written = status.st_mtim.tv_sec;
        files.push_back({fromUtf8(entry->d_name), static_cast<std::uint64_t>(status.st_size),
                         now > written ? static_cast<std::uint64_t>(now - written) : 0});
    }
    return files;
}

bool createNewFile(const WideString& path) {
    const OwnedDescriptor file(
        ::open(toUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return file != nullptr;
}

bool replaceFile(const WideString& from, const WideString& to) {
    return std::rename(toUtf8(from).c_str(), toUtf8(to).c_str()) == 0;
}

bool removeFile(const WideString& path) { return unlink(toUtf8(path).c_str()) == 0; }

std::uint64_t freeDiskSpace(const WideString& folder) {
    struct statvfs status {};
    if (statvfs(toUtf8(folder).c_str(), &status) != 0)
        return 0;
    // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4,096,000.
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

bool processMayBeRunning(std::uint32_t processId) {
    // Ids above INT32_MAX would turn negative as pid_t, and kill reads those, like 0, as process
    // groups.
    if (processId == 0 || processId > static_cast<std::uint32_t>(INT32_MAX))
        return false;
    // Signal 0 only checks for the process; EPERM means it exists but belongs to another user.
    return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace vesk::platform
