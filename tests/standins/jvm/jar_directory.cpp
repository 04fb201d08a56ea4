#include "jar_directory.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace standin {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using OwnedFile = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

constexpr std::uint32_t endSignature = 0x06054b50;   // "PK\5\6"
constexpr std::uint32_t entrySignature = 0x02014b50; // "PK\1\2"
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t entryHeaderSize = 46;
constexpr std::size_t longestComment = 0xFFFF;

std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

bool readAt(HANDLE file, std::uint64_t offset, std::size_t count, std::string& bytes) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return false;
    bytes.assign(count, '\0');
    DWORD read = 0;
    return count == 0 || (ReadFile(file, bytes.data(), static_cast<DWORD>(count), &read, nullptr) && read == count);
}

// The end record's offset: the last signature whose comment reaches exactly to the file's end.
std::optional<std::uint64_t> findEndRecord(HANDLE file, std::uint64_t fileSize, std::string& record) {
    if (fileSize < endRecordSize)
        return std::nullopt;
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, endRecordSize + longestComment);
    std::string tail;
    if (!readAt(file, fileSize - tailSize, static_cast<std::size_t>(tailSize), tail))
        return std::nullopt;
    for (std::size_t at = tail.size() - endRecordSize + 1; at-- > 0;) {
        if (little(tail, at, 4) == endSignature && at + endRecordSize + little(tail, at + 20, 2) == tail.size()) {
            record = tail.substr(at, endRecordSize);
            return fileSize - tailSize + at;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> jarEntryNames(const std::wstring& path) {
    const OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return std::nullopt;
    std::string record;
    const auto endOffset = findEndRecord(file.get(), static_cast<std::uint64_t>(size.QuadPart), record);
    if (!endOffset)
        return std::nullopt;
    const std::uint32_t entryCount = little(record, 10, 2);
    const std::uint32_t directorySize = little(record, 12, 4);
    const std::uint32_t directoryOffset = little(record, 16, 4);
    // The directory ends where the end record begins; whatever lies before the offset it names is
    // a prefix (an executable) that the archive's own offsets do not count.
    if (directorySize > *endOffset || directoryOffset > *endOffset - directorySize)
        return std::nullopt;
    std::string directory;
    if (!readAt(file.get(), *endOffset - directorySize, directorySize, directory))
        return std::nullopt;

    std::vector<std::string> names;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        if (at + entryHeaderSize > directory.size() || little(directory, at, 4) != entrySignature)
            return std::nullopt;
        const std::size_t nameLength = little(directory, at + 28, 2);
        const std::size_t extraLength = little(directory, at + 30, 2);
        const std::size_t commentLength = little(directory, at + 32, 2);
        const std::size_t next = at + entryHeaderSize + nameLength + extraLength + commentLength;
        if (next > directory.size())
            return std::nullopt;
        names.push_back(directory.substr(at + entryHeaderSize, nameLength));
        at = next;
    }
    return names;
}

} // namespace standin
