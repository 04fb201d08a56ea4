#include "platform/win32/system_library.h"

#include <string>

namespace vesk::platform {

HMODULE loadSystemLibrary(const wchar_t* fileName) {
    if (const HMODULE library = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        return library;
    // Windows 7 without its loader update of 2011 refuses the search flag as an invalid parameter:
    // there the full path in the system folder keeps the search out of other folders.
    if (GetLastError() != ERROR_INVALID_PARAMETER)
        return nullptr;
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += fileName;
    return LoadLibraryW(path.c_str());
}

} // namespace vesk::platform
