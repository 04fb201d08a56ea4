// pair_product.exe: a companion executable for the launcher's pair-product path.
//
// Appends its full command line (GetCommandLineW) as one UTF-8 line "cmdline=..." to the file
// named by VESK_PAIR_LOG, then ends with the exit code given in VESK_PAIR_EXIT (decimal, the full
// unsigned 32-bit range; 0 when unset). With VESK_PAIR_HOLD naming a file, it first waits (at most
// a minute) until that file exists and logs "released": a test can tell whether the launcher that
// started it waited for it.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void logLine(const std::wstring& log, const std::wstring& text) {
    const std::wstring line = text + L"\n";
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), size, nullptr, nullptr);
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

int wmain() {
    const std::wstring log = variable(L"VESK_PAIR_LOG");
    if (!log.empty())
        logLine(log, std::wstring(L"cmdline=") + GetCommandLineW());
    const std::wstring hold = variable(L"VESK_PAIR_HOLD");
    if (!hold.empty()) {
        for (int waited = 0; waited < 60000 && GetFileAttributesW(hold.c_str()) == INVALID_FILE_ATTRIBUTES;
             waited += 10)
            Sleep(10);
        if (!log.empty())
            logLine(log, L"released");
    }
    const std::wstring code = variable(L"VESK_PAIR_EXIT");
    ExitProcess(code.empty() ? 0 : static_cast<UINT>(std::wcstoul(code.c_str(), nullptr, 10)));
}
