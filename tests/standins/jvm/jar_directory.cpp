/*
 * Opens the file for reading, shared with readers and writers, and hands the zip reader its size
 * and a positioned-read callback, so the archive directory is found from the file's own bytes
 * wherever the archive starts. Any failure to open the file, get its size or read it answers false
 * rather than ending the process.
 */
#include "jar_directory.h"

#include "zip_directory.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

namespace standin {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using OwnedFile = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

bool readAt(HANDLE file, std::uint64_t offset, std::size_t count, std::string& bytes) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return false;
    bytes.assign(count, '\0');
    DWORD read = 0;
    // A zero count succeeds without reading; otherwise a short read counts as a failure, so the
    // caller never treats a partly filled buffer as data.
    return count == 0 || (ReadFile(file, bytes.data(), static_cast<DWORD>(count), &read, nullptr) && read == count);
}

} // namespace

bool jarHoldsEntry(const std::wstring& path, const std::string& entryName) {
    const OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return false;
    const ReadAt read = [&file](std::uint64_t offset, std::size_t count, std::string& bytes) {
        return readAt(file.get(), offset, count, bytes);
    };
    return zipHoldsReadableEntry(static_cast<std::uint64_t>(size.QuadPart), read, entryName);
}

} // namespace standin
