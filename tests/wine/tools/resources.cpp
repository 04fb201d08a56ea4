// resources.exe: an executable's resources through the Windows loader, and the same changes made
// with the system's own resource updater, for comparing with vesk-pack's writer.
//
//   resources.exe dump <module>            one JSON line per resource, in the loader's enumeration
//                                          order: {"type":..,"name":..,"language":n,"data":"hex"}
//                                          (numbers as numbers, names as strings)
//   resources.exe find <module> <id>       FindResourceW of RT_RCDATA <id>: its bytes in hex
//   resources.exe update <module> <changes>   BeginUpdateResourceW / UpdateResourceW / EndUpdateResourceW
//                                          with each line of <changes>: "<type> <name> <language> <hex>"
//                                          (numbers; "-" for the data deletes the resource)
//
// Exit codes: 0 done, 1 failed or missing, 2 usage.

#include "tool_support.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets a test read an executable's resources through the Windows loader and change them through
// the system's resource updater. dump walks types, then names, then languages through three nested
// enumeration callbacks that share one Dump record passed as the context value; each language adds
// one JSON line, and the text is printed only after enumeration ends and the module is freed. find
// prints one RCDATA resource in hex. update applies a change list inside one Begin/End pair and
// discards every change if any line fails. Output goes through WriteFile on the raw stdout handle.
void emit(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Two lowercase digits per byte, high nibble first: the byte 0x3A gives "3a", so size bytes give 2
// * size characters.
std::string hex(const void* data, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (DWORD i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string nameJson(LPCWSTR name) {
    // Integer ids come out as JSON numbers, RT_RCDATA as 10; string names come out as JSON
    // strings.
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name))
                                : tool_support::jsonString(std::wstring(name));
}

// The one record all three callbacks reach through their LONG_PTR context; lines collects the JSON
// output.
struct Dump {
    HMODULE module;
    std::string lines;
};

BOOL CALLBACK onLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) {
    auto* dump = reinterpret_cast<Dump*>(context);
    // A resource the loader lists but cannot load or lock still gets its line, with "data":null,
    // rather than being skipped.
    HRSRC found = FindResourceExW(module, type, name, language);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    dump->lines +=
        "{\"type\":" + nameJson(type) + ",\"name\":" + nameJson(name) + ",\"language\":" + std::to_string(language) +
        ",\"data\":" + (bytes ? "\"" + hex(bytes, SizeofResource(module, found)) + "\"" : std::string("null")) + "}\n";
    // TRUE keeps the enumeration going; the nested enumerations' results are ignored, so one
    // failing name or language does not stop the rest.
    return TRUE;
}

BOOL CALLBACK onName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    EnumResourceLanguagesW(module, type, name, onLanguage, context);
    return TRUE;
}

BOOL CALLBACK onType(HMODULE module, LPWSTR type, LONG_PTR context) {
    EnumResourceNamesW(module, type, onName, context);
    return TRUE;
}

HMODULE loadAsData(const wchar_t* path) {
    // As a data file the module is mapped for its resources without running any of its code.
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        std::fprintf(stderr, "resources: cannot load %ls as data: %lu\n", path,
                     static_cast<unsigned long>(GetLastError()));
    return module;
}

int dump(const wchar_t* path) {
    HMODULE module = loadAsData(path);
    if (!module)
        return 1;
    Dump result{module, {}};
    // Only the outermost enumeration's result decides the exit code; lines gathered before a
    // failure are still printed.
    const BOOL enumerated = EnumResourceTypesW(module, onType, reinterpret_cast<LONG_PTR>(&result));
    FreeLibrary(module);
    emit(result.lines);
    return enumerated ? 0 : 1;
}

int find(const wchar_t* path, unsigned id) {
    HMODULE module = loadAsData(path);
    if (!module)
        return 1;
    // FindResourceW takes the name before the type; 10 is RT_RCDATA, and the loader picks the
    // language.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes)
        emit(hex(bytes, SizeofResource(module, found)) + "\n");
    FreeLibrary(module);
    return bytes ? 0 : 1;
}

int update(const wchar_t* path, const wchar_t* changesPath) {
    std::ifstream changes(changesPath);
    if (!changes)
        return 1;
    // FALSE keeps the existing resources, so only the listed ones change.
    HANDLE handle = BeginUpdateResourceW(path, FALSE);
    if (!handle) {
        std::fprintf(stderr, "resources: BeginUpdateResourceW failed: %lu\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    std::string line;
    while (std::getline(changes, line)) {
        std::istringstream fields(line);
        unsigned type = 0, name = 0, language = 0;
        std::string data;
        // A line with fewer than four fields or a non-numeric number is skipped silently, a blank
        // line included.
        if (!(fields >> type >> name >> language >> data))
            continue;
        std::vector<unsigned char> bytes;
        // Two hex digits per byte, and an odd last digit is dropped: "abc" gives the single byte
        // 0xab. "-" gives no bytes and null data, which deletes.
        for (std::size_t i = 0; data != "-" && i + 1 < data.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::strtoul(data.substr(i, 2).c_str(), nullptr, 16)));
        if (!UpdateResourceW(handle, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(name), static_cast<WORD>(language),
                             data == "-" ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size()))) {
            std::fprintf(stderr, "resources: UpdateResourceW %u %u %u failed: %lu\n", type, name, language,
                         static_cast<unsigned long>(GetLastError()));
            // TRUE discards every change made so far, leaving the file as it was.
            EndUpdateResourceW(handle, TRUE);
            return 1;
        }
    }
    // FALSE writes all the accumulated changes into the file at once.
    if (!EndUpdateResourceW(handle, FALSE)) {
        std::fprintf(stderr, "resources: EndUpdateResourceW failed: %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: resources.exe dump <module>\n"
                         "       resources.exe find <module> <id>\n"
                         "       resources.exe update <module> <changes>\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return usage();
    // Any other command or argument count ends in usage and exit code 2.
    const std::wstring command = argv[1];
    if (command == L"dump" && argc == 3)
        return dump(argv[2]);
    if (command == L"find" && argc == 4)
        return find(argv[2], std::wcstoul(argv[3], nullptr, 10));
    if (command == L"update" && argc == 4)
        return update(argv[2], argv[3]);
    return usage();
}
