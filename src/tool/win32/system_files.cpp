/*
 * Implements the whole-file operations with Win32 calls, turning each UTF-8 path into a wide
 * string for the W functions. writeNewFile creates the file with CREATE_NEW and no sharing, writes
 * it in chunks and checks the close. isSameFile compares the volume serial number and the file
 * index, read through a handle opened with no access rights.
 */
#include "tool/system_files.h"

#include "core/text.h"
#include "platform/win32/owned_handles.h"

#include <algorithm>

namespace vesk::tool {

namespace {

std::wstring nativePath(const std::string& utf8) {
    const WideString wide = fromUtf8(utf8);
    return std::wstring(wide.begin(), wide.end());
}

// The volume and the file's index on it: equal for two names of one file.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& identity) {
    // No access rights and every share mode, so a file that others hold open can still be queried;
    // backup semantics lets a directory be opened too.
    const platform::OwnedHandle file(platform::validOrNull(
        CreateFileW(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    return file && GetFileInformationByHandle(file.get(), &identity) != FALSE;
}

} // namespace

OwnedFile openForReading(const std::string& path) { return OwnedFile(_wfopen(nativePath(path).c_str(), L"rb")); }

// CREATE_NEW never opens what already has the name, a link included.
NewFileResult writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    platform::OwnedHandle file(platform::validOrNull(
        CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) {
        const DWORD error = GetLastError();
        // Both codes mean the name is taken, so replaceFile tries another name instead of failing.
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFileResult::nameTaken
                                                                           : NewFileResult::notCreated;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        // WriteFile takes a DWORD count, so each chunk is at most 1 GiB; a failed or short write
        // ends the loop.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        written = WriteFile(file.get(), bytes.data() + done, chunk, &wrote, nullptr) != FALSE && wrote == chunk;
        done += wrote;
    }
    // The close is made here so that its result counts: a failed close, like a short write, gives
    // notWritten.
    return CloseHandle(file.release()) != FALSE && written ? NewFileResult::written : NewFileResult::notWritten;
}

void removeFile(const std::string& path) { DeleteFileW(nativePath(path).c_str()); }

bool renameOver(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED the move stays on one volume, which holds because replaceFile
    // puts the temporary file beside the target.
    return MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool isSameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return fileIdentity(a, first) && fileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

} // namespace vesk::tool
