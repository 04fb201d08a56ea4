// discovery_census.exe: runs the launcher's runtime discovery many times in one process and
// reports what it leaves behind: kernel handles (registry keys, files, find handles, mappings),
// mapped views and loaded modules.
//
//   discovery_census.exe [rounds] [--leak key|file|find|mapping|view|module]
//
// Copied beside an INI of its own name, it reads the launch settings the way the launcher does
// (same executable-relative INI, per-user copy, built-in block) and runs discovery: "JRE Path",
// the private runtime beside its executable, the registry views. One round first warms up what
// the system caches once per process (the registry's predefined root handles, loaded system
// DLLs); the census is taken after it and again after the other rounds, so anything discovery
// leaves open shows up once per round. --leak leaks one object of that kind per round on
// purpose, to prove that the census sees it.
//
// Two censuses are kept. The system's: every open handle (found by asking about each handle
// value), every mapped view, every loaded module. And the calls': this executable's import
// table is patched so that every call that opens something (RegOpenKeyExW, FindFirstFileW,
// CreateFileW, CreateFileMappingW, MapViewOfFile, LoadLibraryW/ExW) and every call that closes
// it is counted; what is still open is listed by kind. The second catches what the first cannot
// see where the system keeps no handle for an open object (Wine reads a find of one exact name
// at once and keeps no directory handle for it).
//
// Output (UTF-8 lines): "result found=<0|1> pair=<0|1> library=<path>" from the first round,
// "before ..." and "after ..." with the counts, then one "new <kind> <detail>" line for every
// handle, view or module present after the rounds and not before, and for every object opened
// through a counted call and not closed. Exit code 0 when the rounds ran, 1 when the settings
// could not be read, 2 for bad usage, 3 when the import table could not be patched.

#include "config/settings_model.h"
#include "runtime/runtime_selection.h"
#include "shared/launch_context.h"

#include "tool_support.h"

#include <windows.h>

#include <psapi.h> // after windows.h, which it needs

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <string>

namespace {

using tool_support::toUtf8;

void emit(const std::wstring& line) { std::printf("%s\n", toUtf8(line).c_str()); }

// --- the census ---------------------------------------------------------------------------------

struct TypeNameString {
    USHORT length;
    USHORT maximumLength;
    PWSTR buffer;
};
using NtQueryObjectFunction = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
constexpr int objectTypeInformation = 2;

std::wstring handleType(HANDLE handle) {
    static const auto query = reinterpret_cast<NtQueryObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    alignas(8) unsigned char buffer[1024];
    ULONG size = 0;
    if (!query || query(handle, objectTypeInformation, buffer, sizeof buffer, &size) != 0)
        return L"?";
    const auto* name = reinterpret_cast<const TypeNameString*>(buffer);
    return std::wstring(name->buffer, name->length / sizeof(wchar_t));
}

struct Census {
    std::map<ULONG_PTR, std::wstring> handles; // value -> object type
    std::map<ULONG_PTR, std::wstring> views;   // allocation base -> mapped file
    std::set<std::wstring> modules;
};

// Every open handle, found by asking for each handle value in turn. Handle values are allocated
// from the bottom of the process's table, so a long run of unused values marks its end.
void countHandles(Census& census) {
    constexpr int endOfTable = 1024;
    int unused = 0;
    for (ULONG_PTR value = 4; unused < endOfTable; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            census.handles[value] = handleType(reinterpret_cast<HANDLE>(value));
            unused = 0;
        } else {
            ++unused;
        }
    }
}

void countViews(Census& census) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* address = static_cast<unsigned char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof region)) {
        if (region.Type == MEM_MAPPED && region.State == MEM_COMMIT) {
            const auto base = reinterpret_cast<ULONG_PTR>(region.AllocationBase);
            if (!census.views.count(base)) {
                wchar_t name[MAX_PATH * 2] = L"";
                GetMappedFileNameW(GetCurrentProcess(), region.AllocationBase, name, MAX_PATH * 2);
                census.views[base] = name;
            }
        }
        address = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
    }
}

void countModules(Census& census) {
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed))
        return;
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
        wchar_t path[MAX_PATH * 2];
        const DWORD length = GetModuleFileNameW(modules[i], path, MAX_PATH * 2);
        census.modules.insert(std::wstring(path, length));
    }
}

Census takeCensus() {
    Census census;
    countHandles(census);
    countViews(census);
    countModules(census);
    return census;
}

std::wstring counts(const wchar_t* label, const Census& census) {
    return std::wstring(label) + L" handles=" + std::to_wstring(census.handles.size()) + L" views=" +
           std::to_wstring(census.views.size()) + L" modules=" + std::to_wstring(census.modules.size());
}

std::wstring hex(ULONG_PTR value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// --- the calls' census: opening and closing calls of this executable, counted ---------------------

// What is open through a counted call: object -> kind. Only the main thread runs discovery.
std::map<ULONG_PTR, const wchar_t*>& openObjects() {
    static std::map<ULONG_PTR, const wchar_t*> objects;
    return objects;
}

void opened(const void* object, const wchar_t* kind) { openObjects()[reinterpret_cast<ULONG_PTR>(object)] = kind; }
void closed(const void* object) { openObjects().erase(reinterpret_cast<ULONG_PTR>(object)); }

namespace real {
decltype(&RegOpenKeyExW) regOpenKeyExW;
decltype(&RegCloseKey) regCloseKey;
decltype(&FindFirstFileW) findFirstFileW;
decltype(&FindClose) findClose;
decltype(&CreateFileW) createFileW;
decltype(&CreateFileMappingW) createFileMappingW;
decltype(&CloseHandle) closeHandle;
decltype(&MapViewOfFile) mapViewOfFile;
decltype(&UnmapViewOfFile) unmapViewOfFile;
decltype(&LoadLibraryW) loadLibraryW;
decltype(&LoadLibraryExW) loadLibraryExW;
decltype(&FreeLibrary) freeLibrary;
} // namespace real

LONG WINAPI countedRegOpenKeyExW(HKEY parent, LPCWSTR name, DWORD options, REGSAM access, PHKEY key) {
    const LONG result = real::regOpenKeyExW(parent, name, options, access, key);
    if (result == ERROR_SUCCESS)
        opened(*key, L"key");
    return result;
}
LONG WINAPI countedRegCloseKey(HKEY key) {
    closed(key);
    return real::regCloseKey(key);
}
HANDLE WINAPI countedFindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data) {
    HANDLE find = real::findFirstFileW(name, data);
    if (find != INVALID_HANDLE_VALUE)
        opened(find, L"find");
    return find;
}
BOOL WINAPI countedFindClose(HANDLE find) {
    closed(find);
    return real::findClose(find);
}
HANDLE WINAPI countedCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
    HANDLE file = real::createFileW(name, access, share, security, disposition, flags, templateFile);
    if (file != INVALID_HANDLE_VALUE)
        opened(file, L"file");
    return file;
}
HANDLE WINAPI countedCreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD high,
                                        DWORD low, LPCWSTR name) {
    HANDLE mapping = real::createFileMappingW(file, security, protect, high, low, name);
    if (mapping)
        opened(mapping, L"mapping");
    return mapping;
}
BOOL WINAPI countedCloseHandle(HANDLE handle) {
    closed(handle);
    return real::closeHandle(handle);
}
LPVOID WINAPI countedMapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low, SIZE_T size) {
    LPVOID view = real::mapViewOfFile(mapping, access, high, low, size);
    if (view)
        opened(view, L"view");
    return view;
}
BOOL WINAPI countedUnmapViewOfFile(LPCVOID view) {
    closed(view);
    return real::unmapViewOfFile(view);
}
// A module is counted once per load: the loader keeps a count of its own.
std::map<ULONG_PTR, int>& moduleLoads() {
    static std::map<ULONG_PTR, int> loads;
    return loads;
}
void moduleLoaded(HMODULE module) {
    if (module && ++moduleLoads()[reinterpret_cast<ULONG_PTR>(module)] == 1)
        opened(module, L"module");
}
HMODULE WINAPI countedLoadLibraryW(LPCWSTR name) {
    HMODULE module = real::loadLibraryW(name);
    moduleLoaded(module);
    return module;
}
HMODULE WINAPI countedLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    HMODULE module = real::loadLibraryExW(name, file, flags);
    moduleLoaded(module);
    return module;
}
BOOL WINAPI countedFreeLibrary(HMODULE module) {
    auto found = moduleLoads().find(reinterpret_cast<ULONG_PTR>(module));
    if (found != moduleLoads().end() && --found->second == 0) {
        moduleLoads().erase(found);
        closed(module);
    }
    return real::freeLibrary(module);
}

// Points this executable's import of `name` (from any library) at `replacement`; the address it
// held is kept in `original`. False when the executable does not import it.
bool patchImport(const char* name, void*& original, const void* replacement) {
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool patched = false;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name; ++descriptor) {
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0)
                continue;
            original = reinterpret_cast<void*>(addresses->u1.Function);
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE, &protection);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection, &protection);
            patched = true;
        }
    }
    return patched;
}

template <typename Function> bool countCalls(const char* name, Function& realFunction, Function counted) {
    void* original = nullptr;
    if (!patchImport(name, original, reinterpret_cast<const void*>(counted))) {
        std::fprintf(stderr, "discovery_census: %s is not imported, so its calls cannot be counted\n", name);
        return false;
    }
    realFunction = reinterpret_cast<Function>(original);
    return true;
}

// Every opening call this executable imports, and every closing one, must be counted: a pair
// left out would make a census that cannot fail. LoadLibraryExW is counted when it is imported.
bool countOpeningCalls() {
    void* unused = nullptr;
    if (patchImport("LoadLibraryExW", unused, reinterpret_cast<const void*>(countedLoadLibraryExW)))
        real::loadLibraryExW = reinterpret_cast<decltype(&LoadLibraryExW)>(unused);
    return countCalls("RegOpenKeyExW", real::regOpenKeyExW, countedRegOpenKeyExW) &&
           countCalls("RegCloseKey", real::regCloseKey, countedRegCloseKey) &&
           countCalls("FindFirstFileW", real::findFirstFileW, countedFindFirstFileW) &&
           countCalls("FindClose", real::findClose, countedFindClose) &&
           countCalls("CreateFileW", real::createFileW, countedCreateFileW) &&
           countCalls("CreateFileMappingW", real::createFileMappingW, countedCreateFileMappingW) &&
           countCalls("CloseHandle", real::closeHandle, countedCloseHandle) &&
           countCalls("MapViewOfFile", real::mapViewOfFile, countedMapViewOfFile) &&
           countCalls("UnmapViewOfFile", real::unmapViewOfFile, countedUnmapViewOfFile) &&
           countCalls("LoadLibraryW", real::loadLibraryW, countedLoadLibraryW) &&
           countCalls("FreeLibrary", real::freeLibrary, countedFreeLibrary);
}

// --- deliberate leaks: the census must see each kind ------------------------------------------

std::wstring ownPath() {
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return std::wstring(path, length);
}

void leakOne(const std::wstring& kind) {
    const std::wstring self = ownPath();
    if (kind == L"key") {
        HKEY key;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key);
    } else if (kind == L"file") {
        CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    } else if (kind == L"find") {
        WIN32_FIND_DATAW data; // one exact name, as discovery asks
        FindFirstFileW(self.c_str(), &data);
    } else if (kind == L"mapping" || kind == L"view") {
        HANDLE file = CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        CloseHandle(file);
        if (kind == L"view") {
            MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping);
        }
    } else if (kind == L"module") {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        LoadLibraryW((std::wstring(folder, length) + L"\\dbghelp.dll").c_str());
    }
}

// --- the rounds -----------------------------------------------------------------------------------

bool discoverOnce(bool report, const std::wstring& leak) {
    vesk::LaunchContext context;
    if (!vesk::readLaunchSettings(context))
        return false;
    const bool found = vesk::discoverRuntime(context);
    if (report)
        emit(std::wstring(L"result found=") + (found ? L"1" : L"0") + L" pair=" +
             (context.runPairProduct ? L"1" : L"0") + L" library=" +
             reinterpret_cast<const wchar_t*>(context.vm.jvmLibraryPath.c_str()));
    if (!leak.empty())
        leakOne(leak);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int rounds = 20;
    std::wstring leak;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--leak") == 0 && i + 1 < argc)
            leak = argv[++i];
        else if (std::iswdigit(argv[i][0]))
            rounds = static_cast<int>(std::wcstol(argv[i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: discovery_census [rounds] [--leak key|file|find|mapping|view|module]\n");
            return 2;
        }
    }
    if (!countOpeningCalls())
        return 3;
    if (!discoverOnce(true, {})) {
        std::fprintf(stderr, "discovery_census: the launch settings could not be read\n");
        return 1;
    }
    const Census before = takeCensus();
    const auto openBefore = openObjects();
    for (int round = 0; round < rounds; ++round)
        discoverOnce(false, leak);
    const Census after = takeCensus();
    const auto openAfter = openObjects();

    emit(counts(L"before", before) + L" open=" + std::to_wstring(openBefore.size()));
    emit(counts(L"after", after) + L" open=" + std::to_wstring(openAfter.size()));
    for (const auto& [object, kind] : openAfter)
        if (!openBefore.count(object))
            emit(L"new open " + std::wstring(kind) + L" " + hex(object));
    for (const auto& [value, type] : after.handles)
        if (!before.handles.count(value))
            emit(L"new handle " + hex(value) + L" " + type);
    for (const auto& [base, file] : after.views)
        if (!before.views.count(base))
            emit(L"new view " + hex(base) + L" " + file);
    for (const std::wstring& module : after.modules)
        if (!before.modules.count(module))
            emit(L"new module " + module);
    std::fflush(stdout);
    return 0;
}
