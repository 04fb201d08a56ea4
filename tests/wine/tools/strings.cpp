// strings.exe: what an executable's resources say, read through the Windows loader.
//
//   strings.exe table <module> <first> <last>   one JSON line per number: {"id":n,"text":"..."|null}
//   strings.exe version <module> <name>         a version resource string, e.g. ProductName
//   strings.exe manifest <module>               the manifest resource (#1), as stored
//   strings.exe actctx <module>                 the activation context the system makes of manifest #1:
//                                               {"identity":"...","runLevel":n,"uiAccess":n,
//                                                "dpiAware":"..."|null,"dpiAwareness":"..."|null}
//   strings.exe icon <module> <id> <size>       the icon the loader makes of group <id> at <size>:
//                                               {"width":w,"height":h,"pixels":["rrggbbaa",...]}
//
// The module is loaded as a data file: nothing of it runs. Exit codes: 0 found, 1 missing, 2 usage.

#include "tool_support.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Writes the bytes directly to the standard output handle, bypassing the C runtime's stdio
// buffering and text-mode conversion, so UTF-8 text and bare newlines go out exactly as built.
void emit(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// LOAD_LIBRARY_AS_DATAFILE maps the image only for resource lookups, so its entry point and
// imports are not run; on failure the loader's error code is printed and callers turn the null
// into exit code 1.
HMODULE loadAsData(const wchar_t* path) {
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        std::fprintf(stderr, "strings: cannot load %ls as data: %lu\n", path,
                     static_cast<unsigned long>(GetLastError()));
    return module;
}

// Prints one line for each id from first to last inclusive, e.g. first 5 and last 7 give lines for
// 5, 6 and 7. If first exceeds last nothing is printed. The result is 0 whenever the module loads,
// even if every id is missing.
int table(const wchar_t* path, unsigned first, unsigned last) {
    HMODULE module = loadAsData(path);
    if (!module)
        return 1;
    for (unsigned id = first; id <= last; ++id) {
        // A zero buffer size hands back the resource's own text and length: embedded and trailing
        // characters arrive exactly as stored, without a terminator to trust.
        const wchar_t* text = nullptr;
        // With a zero buffer size, LoadStringW stores a read-only pointer into the loaded resource
        // in text and returns its character count. That pointer is only valid while the module
        // stays loaded, which is why FreeLibrary waits until after the loop.
        const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
        // A missing or empty string gives null. jsonString escapes any newline or NUL in the text,
        // so each id still fills exactly one output line.
        emit("{\"id\":" + std::to_string(id) + ",\"text\":" +
             (length > 0 ? tool_support::jsonString(tool_support::toUtf8(text, length)) : std::string("null")) + "}\n");
    }
    FreeLibrary(module);
    return 0;
}

// Reads the whole version block, then looks the name up under the first language and code page
// pair in VarFileInfo\Translation. The value is printed as raw text with a newline, not as JSON.
// Every failing step returns 1 without a message.
int version(const wchar_t* path, const wchar_t* name) {
    // The version functions live in version.dll, which the tools are not linked with.
    HMODULE library = LoadLibraryW(L"version.dll");
    using SizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
    auto getSize =
        reinterpret_cast<SizeFunction>(reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoSizeW")));
    auto getInfo =
        reinterpret_cast<InfoFunction>(reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoW")));
    auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(GetProcAddress(library, "VerQueryValueW")));
    // One test covers the DLL and all three entry points before any of them is called.
    if (!library || !getSize || !getInfo || !query)
        return 1;
    // The size is that of the complete version-info block; 0 means there is no version resource or
    // the file could not be read.
    const DWORD size = getSize(path, nullptr);
    if (size == 0)
        return 1;
    std::string block(size, '\0');
    if (!getInfo(path, 0, size, block.data()))
        return 1;
    // Each translation entry is a 16-bit language followed by a 16-bit code page. translationBytes
    // / sizeof(Translation) entries are present, and only the first is used.
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT translationBytes = 0;
    if (!query(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
               &translationBytes) ||
        translationBytes < sizeof(Translation))
        return 1;
    wchar_t key[128];
    // Each half is printed as four lowercase hex digits, so language 0x0409 with code page 0x04b0
    // gives the block name 040904b0 before the requested name.
    std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage,
                  name);
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!query(block.data(), key, reinterpret_cast<void**>(&value), &length) || !value)
        return 1;
    // The length counts the terminator when there is one.
    int characters = static_cast<int>(length);
    // For example, a three-character value stored with its terminator reports length 4 and is
    // trimmed to 3. All trailing NULs go, so an all-NUL value prints an empty line.
    while (characters > 0 && value[characters - 1] == L'\0')
        --characters;
    emit(tool_support::toUtf8(value, characters) + "\n");
    return 0;
}

// Prints the manifest byte for byte, with no added newline and no re-encoding.
int manifest(const wchar_t* path) {
    HMODULE module = loadAsData(path);
    if (!module)
        return 1;
    // Type 24 is RT_MANIFEST. Only the resource named 1 is looked up, so a manifest stored under
    // another id counts as missing.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        std::fprintf(stderr, "strings: no manifest resource #1\n");
        return 1;
    }
    // SizeofResource gives the exact byte count, so the text is neither cut at a NUL nor dependent
    // on a terminator.
    emit(std::string(static_cast<const char*>(bytes), SizeofResource(module, found)));
    FreeLibrary(module);
    return 0;
}

// A setting of the context's windowsSettings, as the system reads it; null when it is not declared.
std::string contextSetting(HANDLE context, const wchar_t* space, const wchar_t* name) {
    wchar_t value[256] = {};
    SIZE_T written = 0;
    // Any failure, including a setting the manifest does not declare, yields the JSON literal null
    // rather than an empty string.
    if (!QueryActCtxSettingsW(0, context, space, name, value, 256, &written))
        return "null";
    return tool_support::jsonString(tool_support::toUtf8(value, static_cast<int>(wcslen(value))));
}

// Builds the context with CreateActCtxW from resource 1 of the file. It then queries the run
// level, the detailed information of assembly index 1, and two windowsSettings values. The context
// is released on every return after it is created.
int activationContext(const wchar_t* path) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path;
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "strings: no activation context from %ls: %lu\n", path,
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    DWORD index = 1; // the manifest's own assembly
    SIZE_T needed = 0;
    // This probe passes no buffer and only reports the size it needs in needed. Its failure return
    // is expected and ignored, and needed stays 0 if nothing is reported.
    QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
    std::string detail(needed, '\0');
    // Short-circuit order matters: run level first, then a nonzero size, then the sized detail
    // query. So detail is read only after it has been given the probed size. Any failing step
    // prints GetLastError and returns 1.
    const bool known = QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel,
                                    sizeof runLevel, nullptr) &&
                       needed &&
                       QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, detail.data(),
                                    needed, &needed);
    if (!known) {
        std::fprintf(stderr, "strings: the context of %ls tells nothing: %lu\n", path,
                     static_cast<unsigned long>(GetLastError()));
        ReleaseActCtx(context);
        return 1;
    }
    // The buffer is read as the detailed-information structure; a null identity string is printed
    // as an empty JSON string.
    const auto* assembly = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(detail.data());
    const wchar_t* identity = assembly->lpAssemblyEncodedAssemblyIdentity;
    emit("{\"identity\":" +
         tool_support::jsonString(identity ? tool_support::toUtf8(identity, static_cast<int>(wcslen(identity))) : "") +
         ",\"runLevel\":" + std::to_string(runLevel.RunLevel) + ",\"uiAccess\":" + std::to_string(runLevel.UiAccess) +
         ",\"dpiAware\":" +
         contextSetting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware") +
         ",\"dpiAwareness\":" +
         contextSetting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness") + "}\n");
    ReleaseActCtx(context);
    return 0;
}

// Has the loader decode group id at size by size. It then reads the colour bitmap back as 32-bit
// top-down pixels and prints each pixel as rrggbbaa. Returns 1 if no icon is made, or if GetDIBits
// copies fewer rows than the bitmap has; in that case the pixels array is printed empty.
int icon(const wchar_t* path, unsigned id, int size) {
    HMODULE module = loadAsData(path);
    if (!module)
        return 1;
    // LoadImageW picks the group's best image for the size and decodes it, whatever its format.
    HICON loaded = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
    ICONINFO info{};
    if (!loaded || !GetIconInfo(loaded, &info)) {
        std::fprintf(stderr, "strings: no icon %u at %d: %lu\n", id, size, static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    BITMAP bitmap{};
    // Only the width and height are taken from the colour bitmap; the format below asks for a
    // 32-bit copy whatever the bitmap's own depth.
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // 32-bit rows need no padding, so the size is simply width times height times 4; for example
    // 32 by 32 gives 4096 bytes.
    std::string pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4, '\0');
    HDC screen = GetDC(nullptr);
    // The screen DC only serves as the device context for the conversion; rows is the count of
    // scan lines actually copied.
    const int rows = GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    std::string json = "{\"width\":" + std::to_string(bitmap.bmWidth) +
                       ",\"height\":" + std::to_string(bitmap.bmHeight) + ",\"pixels\":[";
    // The rows test in the condition skips every pixel when the copy fell short.
    for (std::size_t i = 0; rows == bitmap.bmHeight && i < pixels.size(); i += 4) {
        char rgba[12];
        // GetDIBits stores blue, green, red, alpha, so bytes 2, 1, 0 and 3 are printed in that
        // order. For example, stored bytes 10 20 30 ff print as "302010ff".
        std::snprintf(rgba, sizeof rgba, "\"%02x%02x%02x%02x\"", static_cast<unsigned char>(pixels[i + 2]),
                      static_cast<unsigned char>(pixels[i + 1]), static_cast<unsigned char>(pixels[i]),
                      static_cast<unsigned char>(pixels[i + 3]));
        // A comma goes before every pixel except the first, the only one with i equal to 0.
        json += (i ? "," : "") + std::string(rgba);
    }
    emit(json + "]}\n");
    // GetIconInfo returns its own copies of the colour and mask bitmaps, which are deleted
    // separately from the icon itself.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(loaded);
    FreeLibrary(module);
    return rows == bitmap.bmHeight ? 0 : 1;
}

// Lists the five command forms on stderr and returns 2, the usage exit code.
int usage() {
    std::fprintf(stderr, "usage: strings.exe table <module> <first> <last>\n"
                         "       strings.exe version <module> <name>\n"
                         "       strings.exe manifest <module>\n"
                         "       strings.exe actctx <module>\n"
                         "       strings.exe icon <module> <id> <size>\n");
    return 2;
}

} // namespace

// Dispatches on the command word and the exact argument count; an unknown command or a wrong count
// falls through to usage and exit code 2.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return usage();
    const std::wstring command = argv[1];
    if (command == L"table" && argc == 5)
        return table(argv[2], std::wcstoul(argv[3], nullptr, 10), std::wcstoul(argv[4], nullptr, 10));
    if (command == L"version" && argc == 4)
        return version(argv[2], argv[3]);
    if (command == L"manifest" && argc == 3)
        return manifest(argv[2]);
    if (command == L"actctx" && argc == 3)
        return activationContext(argv[2]);
    if (command == L"icon" && argc == 5)
        return icon(argv[2], std::wcstoul(argv[3], nullptr, 10), static_cast<int>(std::wcstol(argv[4], nullptr, 10)));
    return usage();
}
