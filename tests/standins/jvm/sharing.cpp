/*
 * Keeps the class data sharing options of the one VM in a single static state. startSharing reads
 * them from the creation options, checks whether the named archive can be mapped and picks where
 * an archive is written at the end. writeArchiveAtEnd later writes that file once. runtimeRelease
 * walks up from this library's own path to the runtime's "release" file and reads the feature
 * number from its JAVA_VERSION. startSharing must run first: an earlier writeArchiveAtEnd finds no
 * path, and its once flag keeps it from ever writing.
 */
#include "sharing.h"

#include "java_text.h"
#include "standin_log.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace standin {

namespace {

// Compared against the first four bytes of a file to judge whether it is an archive, and written
// at the start of every archive made here.
constexpr char archiveMagic[] = "\xa8\xab\x0b\xf0";
// The size of the single page that makes up an archive written here.
constexpr DWORD headerPage = 4096;

struct Sharing {
    std::wstring map;   // -XX:SharedArchiveFile
    std::wstring write; // where the archive is written as the VM ends; empty for nowhere
    // True only when map names a file that opens and begins with archiveMagic.
    bool mapped = false;
};

// A function-local static, so every caller shares one state, built on first use.
Sharing& sharing() {
    static Sharing state;
    return state;
}

// Gives the option's text after prefix, widened from ANSI, or empty when the option does not begin
// with prefix; "-XX:SharedArchiveFile=" with nothing after it also gives empty, which callers
// treat as not given.
std::wstring valueOf(const std::string& option, const char* prefix) {
    return option.rfind(prefix, 0) == 0 ? fromAnsi(option.c_str() + std::string(prefix).size()) : std::wstring();
}

// A missing file, a file shorter than four bytes or a failed read all give false.
bool beginsAsAnArchive(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char start[4] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, start, sizeof start, &read, nullptr) && read == sizeof start &&
                    std::string(start, sizeof start) == std::string(archiveMagic, 4);
    CloseHandle(file);
    return ok;
}

} // namespace

// Finds this module by the address of runtimeRelease itself, without raising its reference count,
// so no FreeLibrary is owed.
int runtimeRelease() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&runtimeRelease), &self);
    std::wstring folder = modulePath(self);
    // Three cuts take <runtime>\bin\<vm>\jvm.dll up to <runtime>: first the file name, then <vm>,
    // then bin.
    for (int level = 0; level < 3; ++level)
        folder = folder.substr(0, folder.find_last_of(L'\\'));
    const HANDLE file = CreateFileW((folder + L"\\release").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 17;
    char text[4096] = {};
    DWORD read = 0;
    // One byte is held back so the zero-filled buffer stays terminated for strstr; only the first
    // 4095 bytes are searched, and a failed read leaves the text empty, which gives 17.
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    const char* version = std::strstr(text, "JAVA_VERSION=\"");
    if (!version)
        return 17;
    version += std::strlen("JAVA_VERSION=\"");
    // atoi stops at the first non-digit: "11.0.2" gives 11 and is returned, while "1.8.0" gives 1,
    // so the number after the dot, 8, is returned instead.
    const int first = std::atoi(version);
    const char* dot = std::strchr(version, '.');
    return first == 1 && dot ? std::atoi(dot + 1) : first;
}

void startSharing(const std::vector<std::string>& options) {
    Sharing& state = sharing();
    bool autoCreate = false;
    // Each match simply assigns, so a later occurrence of an option overrides an earlier one.
    for (const std::string& option : options) {
        if (const std::wstring map = valueOf(option, "-XX:SharedArchiveFile="); !map.empty())
            state.map = map;
        if (const std::wstring write = valueOf(option, "-XX:ArchiveClassesAtExit="); !write.empty())
            state.write = write;
        if (option == "-XX:+AutoCreateSharedArchive")
            autoCreate = true;
    }
    state.mapped = !state.map.empty() && beginsAsAnArchive(state.map);
    // With auto-creation, an archive that could not be mapped is written again at its own path at
    // the end, replacing any -XX:ArchiveClassesAtExit target.
    if (autoCreate && !state.mapped)
        state.write = state.map;
    // No line is logged when neither archive is named.
    if (state.map.empty() && state.write.empty())
        return;
    LogLine(L"java", L"sharing")
        .add(L"map", state.map)
        .add(L"mapped", state.mapped ? L"yes" : L"no")
        .add(L"write_at_end", state.write)
        .commit();
}

void writeArchiveAtEnd() {
    // call_once keeps a second end, such as System.exit after DestroyJavaVM, from writing the
    // archive again; the path is read on the first call only.
    static std::once_flag once;
    std::call_once(once, [] {
        const std::wstring& path = sharing().write;
        if (path.empty())
            return;
        // As HotSpot: the old file goes first, the new one is read-only.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The attribute cleared just before lets this delete remove an earlier read-only archive;
        // if the file is still there, CREATE_NEW below fails and ok=no is logged.
        DeleteFileW(path.c_str());
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
        bool written = false;
        if (file != INVALID_HANDLE_VALUE) {
            // All zeros apart from the magic in the first four bytes.
            std::string page(headerPage, '\0');
            page.replace(0, 4, archiveMagic, 4);
            DWORD count = 0;
            // A short write counts as a failure.
            written = WriteFile(file, page.data(), headerPage, &count, nullptr) && count == headerPage;
            CloseHandle(file);
        }
        LogLine(L"java", L"archive_written").add(L"path", path).add(L"ok", written ? L"yes" : L"no").commit();
    });
}

} // namespace standin
