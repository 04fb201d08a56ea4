#include "platform/user_cache.h"

#include "core/path_style.h"
#include "platform/environment.h"
#include "platform/win32/owned_handles.h"
#include "platform/win32/wide.h"

#include <aclapi.h>

#include <vector>

namespace vesk::platform {

namespace {

using OwnedSecurityDescriptor = Owned<PSECURITY_DESCRIPTOR, LocalFree>;

// The token's user or owner (the owner new objects get: the Administrators group for an elevated
// administrator on some systems), in a buffer that holds the SID.
std::vector<BYTE> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size))
        buffer.clear();
    return buffer;
}

// True when the folder's owner is this process's user or the owner its new objects get. A file
// system that keeps no owners (FAT) gives none: nobody else owns the folder then either.
bool ownedByUser(const WideString& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(wide(path), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    const OwnedSecurityDescriptor held(descriptor);
    if (!owner)
        return true;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const OwnedHandle heldToken(token);
    const std::vector<BYTE> user = tokenInformation(token, TokenUser);
    const std::vector<BYTE> tokenOwner = tokenInformation(token, TokenOwner);
    return (!user.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) ||
           (!tokenOwner.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(tokenOwner.data())->Owner));
}

std::uint64_t fileTimeValue(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// FILETIME counts 100-nanosecond intervals.
constexpr std::uint64_t fileTimeUnitsPerSecond = 10000000;

} // namespace

WideString userCacheFolder(WideString& reason) {
    WideString folder = environmentVariable(u"LOCALAPPDATA");
    if (folder.empty()) {
        reason = u"LOCALAPPDATA is not set";
        return {};
    }
    if (!isFullPath(folder, PathStyle::windows)) {
        reason = u"LOCALAPPDATA " + folder + u" is not a full path";
        return {};
    }
    if (folder.back() != u'\\' && folder.back() != u'/')
        folder += u'\\';
    return folder;
}

bool makeOwnFolder(const WideString& path, WideString& reason) {
    if (!CreateDirectoryW(wide(path), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        reason = u"the folder " + path + u" cannot be made (error " + decimalText(GetLastError()) + u")";
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        reason = u"the folder " + path + u" is not a folder";
    else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        reason = u"the folder " + path + u" is a link to another place";
    else if (!ownedByUser(path))
        reason = u"the folder " + path + u" belongs to another user";
    return reason.empty();
}

std::vector<FolderFile> listFolderFiles(const WideString& folder) {
    std::vector<FolderFile> files;
    WIN32_FIND_DATAW data;
    const OwnedFind search(validOrNull(FindFirstFileW(wide(folder + u"*"), &data)));
    if (!search)
        return files;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    do {
        if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        const std::uint64_t written = fileTimeValue(data.ftLastWriteTime);
        const std::uint64_t current = fileTimeValue(now);
        files.push_back({fromWide(data.cFileName), (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                         current > written ? (current - written) / fileTimeUnitsPerSecond : 0});
    } while (FindNextFileW(search.get(), &data));
    return files;
}

bool createNewFile(const WideString& path) {
    const OwnedHandle file(
        validOrNull(CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return file != nullptr;
}

// The VM makes its archives read-only, which neither a deletion nor a replacement passes.
bool replaceFile(const WideString& from, const WideString& to) {
    SetFileAttributesW(wide(to), FILE_ATTRIBUTE_NORMAL);
    return MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool removeFile(const WideString& path) {
    SetFileAttributesW(wide(path), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(wide(path)) != 0;
}

std::uint64_t freeDiskSpace(const WideString& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(wide(folder), &available, nullptr, nullptr))
        return 0;
    return available.QuadPart;
}

bool processMayBeRunning(std::uint32_t processId) {
    const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) // no such process, or one this user may not wait for: only the first has surely ended
        return GetLastError() != ERROR_INVALID_PARAMETER;
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

} // namespace vesk::platform
