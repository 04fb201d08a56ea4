// A library that a runtime's JVM library imports by name (as a real one imports the C runtime it
// ships in its bin folder). When loaded, it appends its own full path to the file named by
// VESK_DEPENDENCY_LOG, so a test sees which copy the system's search order picked.
#include <windows.h>

namespace {

void logOwnPath(HINSTANCE self) {
    wchar_t logPath[MAX_PATH];
    if (GetEnvironmentVariableW(L"VESK_DEPENDENCY_LOG", logPath, MAX_PATH) == 0)
        return;
    wchar_t ownPath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, ownPath, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return;
    char line[MAX_PATH * 3 + 2];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, ownPath, static_cast<int>(length), line, MAX_PATH * 3, nullptr, nullptr);
    line[bytes] = '\n';
    const HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(log, line, static_cast<DWORD>(bytes + 1), &written, nullptr);
    CloseHandle(log);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        logOwnPath(self);
    return TRUE;
}

extern "C" __declspec(dllexport) int dependencyAnswer() { return 42; }
