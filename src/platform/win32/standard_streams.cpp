#include "platform/standard_streams.h"

#include "platform/locale.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

namespace {

HANDLE standardHandle(ProcessStream stream) {
    const HANDLE handle = GetStdHandle(stream == ProcessStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The stream object of the C runtimes before the universal one, whose layout their headers
// published: the runtimes of Java 5 to 8 and the system's own.
struct LegacyFile {
    char* pointer;
    int count;
    char* base;
    int flags;
    int file;
    int charBuffer;
    int bufferSize;
    char* temporaryName;
};

using IobFunction = void* (*)();
using AcrtIobFunction = void* (*)(unsigned);

template <typename Function> Function exported(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    return loaded ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

} // namespace

void writeToProcessStream(ProcessStream stream, std::string_view bytes) {
    const HANDLE handle = standardHandle(stream);
    if (!handle)
        return;
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

void writeMessageToStandardError(const WideString& text) {
    const HANDLE handle = standardHandle(ProcessStream::error);
    if (!handle)
        return;
    WideString line = text;
    if (line.empty() || line.back() != u'\n')
        line += u'\n';
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, wide(line), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    writeToProcessStream(ProcessStream::error, toAnsi(line));
}

bool isConsoleProgram() {
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return headers->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

CRuntimeStreams CRuntimeStreams::ofLoadedRuntimes() {
    CRuntimeStreams streams;
    // The universal C runtime of Java 9 and later (and of the launcher, when built with it).
    if (const auto acrtIob = exported<AcrtIobFunction>(L"ucrtbase.dll", "__acrt_iob_func"))
        streams.outputs_[streams.count_++] = acrtIob(1);
    // The Visual C++ runtimes of Java 5 to 8, and the system's, which the launcher links.
    const wchar_t* const legacy[] = {L"msvcr71.dll",  L"msvcr80.dll",  L"msvcr90.dll", L"msvcr100.dll",
                                     L"msvcr110.dll", L"msvcr120.dll", L"msvcrt.dll"};
    for (const wchar_t* name : legacy) {
        if (streams.count_ == capacity)
            break;
        if (const auto iob = exported<IobFunction>(name, "__iob_func"))
            streams.outputs_[streams.count_++] = static_cast<LegacyFile*>(iob()) + 1;
    }
    return streams;
}

} // namespace vesk::platform
