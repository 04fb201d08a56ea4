#include "platform/profile.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <vector>

namespace vesk::platform {

namespace {

// The short (8.3) form of an existing path when the volume keeps one and it fits in MAX_PATH.
WideString shortPathOf(const WideString& path) {
    const DWORD size = GetShortPathNameW(wide(path), nullptr, 0);
    if (size == 0 || size > MAX_PATH)
        return {};
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetShortPathNameW(wide(path), buffer.data(), size);
    return length > 0 && length < size ? fromWide(buffer.data(), length) : WideString();
}

// The profile functions resolve the file name in a buffer of MAX_PATH characters and find nothing
// at a longer path. Such a file is named by its short form, or a file still to be written by its
// folder's short form and its own name; failing both, by the "\\?\" form of the full path, which
// reaches the file system unchanged.
WideString profilePath(const WideString& file) {
    if (file.size() < MAX_PATH || file.rfind(u"\\\\?\\", 0) == 0)
        return file;
    if (WideString path = shortPathOf(file); !path.empty())
        return path;
    if (const std::size_t slash = file.rfind(u'\\'); slash != WideString::npos) {
        const WideString folder = shortPathOf(file.substr(0, slash));
        if (!folder.empty() && folder.size() + file.size() - slash < MAX_PATH)
            return folder + file.substr(slash);
    }
    if (file.size() > 2 && file[1] == u':' && file[2] == u'\\')
        return u"\\\\?\\" + file;
    if (file.rfind(u"\\\\", 0) == 0)
        return u"\\\\?\\UNC\\" + file.substr(2);
    return file;
}

} // namespace

WideString readProfileString(const WideString& file, const WideString& section, const WideString& key) {
    // The call reports no "too small": a result that fills the buffer up to its last character may have
    // been cut, so the buffer grows until the value fits with room to spare.
    const WideString path = profilePath(file);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD length = GetPrivateProfileStringW(wide(section), wide(key), L"", buffer.data(), size, wide(path));
        if (length != size - 1)
            return fromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// Runs a profile call that fills a list of NUL-ended entries ended by another NUL. A list cut short
// by the buffer gives its size less two, and the buffer grows until it fits; each entry is passed
// up to the first `stop` character.
template <typename ListCall> StringList profileList(ListCall call, wchar_t stop) {
    std::vector<wchar_t> buffer(1024);
    DWORD length = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        length = call(buffer.data(), size);
        if (length != size - 2)
            break;
        buffer.resize(buffer.size() * 2);
    }
    StringList entries;
    for (DWORD start = 0; start < length;) {
        DWORD end = start;
        while (end < length && buffer[end] != L'\0')
            ++end;
        DWORD entryEnd = start;
        while (entryEnd < end && buffer[entryEnd] != stop)
            ++entryEnd;
        entries.push_back(fromWide(buffer.data() + start, entryEnd - start));
        start = end + 1;
    }
    return entries;
}

} // namespace

StringList readProfileKeyNames(const WideString& file, const WideString& section) {
    // Lines of "name=value". The section's name is trimmed as the value reader trims it, which the
    // section reader may not do.
    const WideString path = profilePath(file);
    const WideString name(trimmedOf(section, isProfileBlank));
    return profileList(
        [&](wchar_t* buffer, DWORD size) { return GetPrivateProfileSectionW(wide(name), buffer, size, wide(path)); },
        L'=');
}

StringList readProfileSectionNames(const WideString& file) {
    const WideString path = profilePath(file);
    return profileList(
        [&](wchar_t* buffer, DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, wide(path)); }, L'\0');
}

bool writeProfileString(const WideString& file, const WideString& section, const WideString& key,
                        const WideString& value) {
    return WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(profilePath(file))) != FALSE;
}

} // namespace vesk::platform
