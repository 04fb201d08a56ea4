#include "platform/profile.h"

#include "platform/posix/host_path.h"
#include "platform/posix/ini_document.h"
#include "platform/posix/owned_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vesk::platform {
namespace {

// The host's ANSI code page: what a file without byte order mark is read and a new file is written in.
constexpr AnsiCodePage kHostCodePage = AnsiCodePage::Utf8;

enum class ReadResult { Read, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& bytes) {
    const OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char chunk[16384];
    for (;;) {
        ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count == 0)
            return ReadResult::Read;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    OwnedDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    // Closed here rather than by the owner, so that a failure to write out the last data is seen.
    return ::close(file.release()) == 0;
}

} // namespace

// The file is read anew on every call, so a change made on disk between two reads is seen by the later one.
WideString readProfileString(const WideString& file, const WideString& section, const WideString& key) {
    std::string bytes;
    if (readWholeFile(hostPath(file), bytes) != ReadResult::Read)
        return {};
    return IniDocument::decode(bytes, kHostCodePage).find(section, key).value_or(WideString{});
}

StringList readProfileKeyNames(const WideString& file, const WideString& section) {
    std::string bytes;
    if (readWholeFile(hostPath(file), bytes) != ReadResult::Read)
        return {};
    return IniDocument::decode(bytes, kHostCodePage).keyNames(section);
}

StringList readProfileSectionNames(const WideString& file) {
    std::string bytes;
    if (readWholeFile(hostPath(file), bytes) != ReadResult::Read)
        return {};
    return IniDocument::decode(bytes, kHostCodePage).sectionNames();
}

bool writeProfileString(const WideString& file, const WideString& section, const WideString& key,
                        const WideString& value) {
    std::string path = toUtf8(file);
    std::string bytes;
    IniDocument document;
    switch (readWholeFile(path, bytes)) {
    case ReadResult::Read:
        document = IniDocument::decode(bytes, kHostCodePage);
        break;
    case ReadResult::Missing:
        break; // a new file; a missing folder makes the write below fail
    case ReadResult::Failed:
        return false;
    }
    document.set(section, key, value);
    return writeWholeFile(path, document.encode(kHostCodePage));
}

} // namespace vesk::platform
