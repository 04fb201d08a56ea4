/*
 * Process-level calls: the command line, the executable's path, the last error code, and starting
 * a program with an optional wait for its exit code.
 */
#include "platform/process.h"

#include "platform/handle.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace vesk::platform {

WideString processCommandLine() { return fromWide(GetCommandLineW()); }

bool executablePath(WideString& path, std::uint32_t& error) {
    // Start with the classic MAX_PATH buffer and grow it, so that long paths are not cut.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            error = GetLastError();
            return false;
        }
        // A result that fills the whole buffer may have been cut. Doubling from 260 stops at
        // 33280, past 32768, and returns whatever fits then.
        if (length < buffer.size() || buffer.size() >= 32768) {
            path = fromWide(buffer.data(), length);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t lastError() { return GetLastError(); }

} // namespace vesk::platform

namespace vesk::platform {

bool startProgram(const WideString& program, bool waitForExit, std::int32_t& exitCode, std::uint32_t& error) {
    exitCode = 0;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup); // 68 bytes on 32-bit Windows
    PROCESS_INFORMATION process{};
    // The program goes in as the application name with no command line, so no arguments are passed
    // and no search path is used.
    if (!CreateProcessW(wide(program), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        error = GetLastError();
        return false;
    }
    // Both handles are closed on return whether or not the program is awaited; the program itself
    // keeps running.
    const OwnedHandle processHandle(process.hProcess);
    const OwnedHandle threadHandle(process.hThread);
    if (!waitForExit)
        return true;
    DWORD code = 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    exitCode = static_cast<std::int32_t>(code);
    return true;
}

} // namespace vesk::platform
