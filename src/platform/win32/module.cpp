#include "platform/module.h"

#include "platform/win32/owned_handles.h"
#include "platform/win32/wide.h"

namespace vesk::platform {

namespace {

using ImageNtHeaderFunction = PIMAGE_NT_HEADERS(WINAPI*)(PVOID);

// The machine this launcher is built for: the product is i386; an x86-64 build (the pair product
// of a 32-bit launcher, or the test build where 32-bit code cannot run) loads x86-64 libraries.
#ifdef _WIN64
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_I386;
#endif

// Dbghelp.dll is loaded from the system folder only: a copy planted beside the application or in
// the current folder must never be picked up by a bare-name search.
HMODULE loadSystemDbghelp() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 16)
        return nullptr;
    std::wstring path(folder, length);
    path += L"\\Dbghelp.dll";
    return LoadLibraryW(path.c_str());
}

} // namespace

PermanentLibrary PermanentLibrary::load(const WideString& path, std::uint32_t& error) {
    PermanentLibrary library;
    library.handle_ = LoadLibraryW(wide(path));
    if (!library)
        error = GetLastError();
    return library;
}

PermanentLibrary PermanentLibrary::loadRuntimeLibrary(const WideString& path, const WideString&, std::uint32_t& error) {
    return load(path, error);
}

AnyFunction exportedAddress(LibraryHandle library, const char* name, std::uint32_t& error) {
    const FARPROC function = GetProcAddress(static_cast<HMODULE>(library), name);
    if (!function)
        error = GetLastError();
    return reinterpret_cast<AnyFunction>(function);
}

std::uint16_t imageMachine(const WideString& path) {
    const OwnedHandle file(validOrNull(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file)
        return 0;
    const OwnedHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return 0;
    const OwnedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view)
        return 0;

    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.get(), &fileSize) || fileSize.QuadPart < static_cast<LONGLONG>(sizeof(IMAGE_DOS_HEADER)))
        return 0;
    const auto* dosHeader = static_cast<const IMAGE_DOS_HEADER*>(view.get());
    if (dosHeader->e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    // The headers must lie inside the file: a damaged offset must not make us read past the view.
    const LONGLONG headersEnd =
        static_cast<LONGLONG>(static_cast<ULONG>(dosHeader->e_lfanew)) + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    if (dosHeader->e_lfanew < 0 || headersEnd > fileSize.QuadPart)
        return 0;
    const OwnedLibrary dbghelp(loadSystemDbghelp());
    if (!dbghelp)
        return 0;
    std::uint32_t error = 0;
    const auto imageNtHeader = exportedFunction<ImageNtHeaderFunction>(dbghelp.get(), "ImageNtHeader", error);
    if (!imageNtHeader)
        return 0;
    const IMAGE_NT_HEADERS* headers = imageNtHeader(const_cast<void*>(view.get()));
    if (!headers || headers->Signature != IMAGE_NT_SIGNATURE)
        return 0;
    return headers->FileHeader.Machine;
}

std::uint16_t processMachine() { return ownMachine; }

bool isI386Machine(std::uint16_t machine) { return machine == IMAGE_FILE_MACHINE_I386; }
bool isX86_64Machine(std::uint16_t machine) { return machine == IMAGE_FILE_MACHINE_AMD64; }

bool isWindowsMachine(std::uint16_t machine) { return isI386Machine(machine) || isX86_64Machine(machine); }

bool isForeignArchitectureImage(const WideString& path) {
    const std::uint16_t machine = imageMachine(path);
    return machine != 0 && machine != ownMachine;
}

} // namespace vesk::platform
