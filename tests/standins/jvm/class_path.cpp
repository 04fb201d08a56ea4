/*
 * Builds the class path from the last -Djava.class.path option and finds which entry holds a given
 * class file. The constructor splits the option's value at each ';' into entries_. locate walks
 * the entries in order and asks isFolder about each one. A folder is searched by folderHolds, one
 * path component at a time with exact case, and any other entry goes to jarHoldsEntry. Every file
 * check passes through systemPath so that long paths still open.
 */
#include "class_path.h"

#include "jar_directory.h"
#include "java_text.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <type_traits>

namespace standin {

namespace {

constexpr std::string_view classPathOption = "-Djava.class.path=";

// The path in a form the file functions take at any length: beyond MAX_PATH, an absolute path
// needs the "\\?\" form, as the JDK's own file access gives it.
std::wstring systemPath(std::wstring path) {
    // Short paths pass unchanged. Only at MAX_PATH or more is the prefix added, and the prefixed
    // form needs backslashes.
    if (path.size() < MAX_PATH)
        return path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    // "\\server\share" becomes "\\?\UNC\server\share", "C:\x" becomes "\\?\C:\x", and a relative
    // path is left as it is.
    if (path.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() > 2 && path[1] == L':')
        return L"\\\\?\\" + path;
    return path;
}

struct FindCloser {
    void operator()(HANDLE handle) const noexcept { FindClose(handle); }
};

// True when `path` names a file whose last component is spelled exactly `name`: the file
// system ignores case, the class loader does not (it finds the file, then refuses its class).
bool fileNamedExactly(const std::wstring& path, const std::wstring& name, bool folder) {
    WIN32_FIND_DATAW found{};
    const std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser> search(
        FindFirstFileW(systemPath(path).c_str(), &found));
    if (search.get() == INVALID_HANDLE_VALUE)
        return false;
    // FindFirstFileW matches without regard to case, so comparing cFileName tells "Main.class"
    // from "main.class". The directory flag must match too.
    return found.cFileName == name && ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

bool folderHolds(const std::wstring& folder, const JavaText& className) {
    // For "a/B" this checks "a" as a folder, then "a\B.class" as a file.
    std::wstring path = folder.empty() ? L"." : folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = className.find(u'/', start);
        const bool last = slash == JavaText::npos;
        const std::wstring name =
            wide(className.substr(start, last ? JavaText::npos : slash - start)) + (last ? L".class" : L"");
        if (path.back() != L'\\' && path.back() != L'/')
            path += L'\\';
        path += name;
        if (!fileNamedExactly(path, name, !last))
            return false;
        if (last)
            return true;
        start = slash + 1;
    }
}

bool jarHolds(const std::wstring& jar, const JavaText& className) {
    return jarHoldsEntry(systemPath(jar), utf8(className + u".class"));
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.empty() ? L"." : systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

ClassPath::ClassPath(const std::vector<std::string>& options) {
    std::wstring value;
    for (const std::string& option : options)
        if (std::string_view(option).substr(0, classPathOption.size()) == classPathOption)
            value = fromAnsi(option.c_str() + classPathOption.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = value.find(L';', start);
        // With no option, or with a trailing ';', an empty entry results, and isFolder and
        // folderHolds read it as ".".
        entries_.push_back(value.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return;
        start = end + 1;
    }
}

std::optional<std::wstring> ClassPath::locate(const std::string& internalName) const {
    const JavaText className = fromModifiedUtf8(internalName);
    // A backslash would split the name inside a file path, so such names are never found.
    if (className.empty() || className.find(u'\\') != JavaText::npos)
        return std::nullopt;
    for (const std::wstring& entry : entries_) {
        const bool found = isFolder(entry) ? folderHolds(entry, className) : jarHolds(entry, className);
        if (found)
            return entry;
    }
    return std::nullopt;
}

} // namespace standin
