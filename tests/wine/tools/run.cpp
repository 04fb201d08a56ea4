// run.exe: starts one program and reports what a shell under Wine cannot see.
//
//   run.exe [options] <exe> [args...]
//     --cmdline <text>       the child's exact command line (otherwise built from exe and args)
//     --cmdline-file <file>  the same, read from a UTF-8 file (for text the Unix side cannot pass)
//     --cwd <folder>         the child's working folder
//     --std                  hand this runner's stdin/stdout/stderr to the child
//     --stdout <file>        the child's stdout goes to this new file (likewise --stderr)
//     --watch                report every top-level window the child ever owns
//     --unset <name>         the child starts without this environment variable (Wine gives
//                            every process the user profile's, whatever the Unix side says)
//     --records <file>       write the records below to this new file instead of stdout (a
//                            console child shares the runner's stdout, and would mix in)
//
// Records, one per line (UTF-8):
//   pid <windows pid>                  as soon as the child exists (flushed, so a test can drive it)
//   window <json>                      with --watch, each new top-level window of the child
//   exit <code>                        the full 32-bit exit code, unsigned (4294967295 for -1)
//   error <stage> <win32 error>        when the child could not be started
//
// The child is started suspended inside a job that ends it when this runner ends: killing the
// runner (which is all a test on the Unix side can reach) never leaves the child behind.

#include <windows.h>

#include "tool_support.h"
#include <cstdio>

#include <set>
#include <string>
#include <vector>

namespace {

using tool_support::fromUtf8;
using tool_support::jsonString;
using tool_support::windowClass;
using tool_support::windowText;

HANDLE output = INVALID_HANDLE_VALUE;

void emit(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(output);
}

// The quoting that CommandLineToArgvW and the C runtime undo.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            result.append(backslashes * 2 + 1, L'\\');
        else
            result.append(backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

bool readUtf8File(const std::wstring& path, std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    CloseHandle(file);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    text = fromUtf8(bytes);
    return true;
}

struct WindowWatch {
    DWORD pid = 0;
    std::set<HWND> seen;
};

// EnumWindows calls back through a plain function pointer: on i686 it must be a static stdcall function.
static BOOL CALLBACK noteWindow(HWND window, LPARAM parameter) {
    auto* watch = reinterpret_cast<WindowWatch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != watch->pid || !watch->seen.insert(window).second)
        return TRUE;
    char handle[32];
    std::snprintf(handle, sizeof handle, "%lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
    emit(std::string("window {\"handle\":") + handle + ",\"class\":" + jsonString(windowClass(window)) +
         ",\"caption\":" + jsonString(windowText(window)) +
         ",\"visible\":" + (IsWindowVisible(window) ? "true" : "false") + "}");
    return TRUE;
}

// The runner's own std handles must not reach a GUI child by inheritance: a shell reading the
// runner's output through a pipe would otherwise wait for the child as well.
void keepStdHandlesToSelf() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
}

HANDLE inheritableFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

HANDLE inheritableCopy(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

int usage() {
    emit("error usage 0");
    std::fprintf(stderr, "usage: run.exe [--cmdline text | --cmdline-file file] [--cwd folder] [--std] "
                         "[--stdout file] [--stderr file] [--watch] [--records file] "
                         "<exe> [args...]\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    keepStdHandlesToSelf();

    std::wstring commandLine;
    bool explicitCommandLine = false;
    std::wstring folder;
    bool passStd = false;
    std::wstring stdoutFile;
    std::wstring stderrFile;
    bool watch = false;
    int next = 1;
    for (; next < argc; ++next) {
        const std::wstring option = argv[next];
        if (option == L"--cmdline" && next + 1 < argc) {
            commandLine = argv[++next];
            explicitCommandLine = true;
        } else if (option == L"--cmdline-file" && next + 1 < argc) {
            if (!readUtf8File(argv[++next], commandLine)) {
                emit("error cmdline-file " + std::to_string(GetLastError()));
                return 2;
            }
            explicitCommandLine = true;
        } else if (option == L"--cwd" && next + 1 < argc) {
            folder = argv[++next];
        } else if (option == L"--std") {
            passStd = true;
        } else if (option == L"--stdout" && next + 1 < argc) {
            stdoutFile = argv[++next];
        } else if (option == L"--stderr" && next + 1 < argc) {
            stderrFile = argv[++next];
        } else if (option == L"--records" && next + 1 < argc) {
            HANDLE file = CreateFileW(argv[++next], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                emit("error records " + std::to_string(GetLastError()));
                return 2;
            }
            output = file;
        } else if (option == L"--watch") {
            watch = true;
        } else if (option == L"--unset" && next + 1 < argc) {
            SetEnvironmentVariableW(argv[++next], nullptr); // the child inherits this environment
        } else {
            break;
        }
    }
    if (next >= argc)
        return usage();
    const std::wstring program = argv[next];
    if (!explicitCommandLine) {
        commandLine = quoted(program);
        for (int i = next + 1; i < argc; ++i)
            commandLine += L" " + quoted(argv[i]);
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    HANDLE handed[3] = {};
    const bool handOver = passStd || !stdoutFile.empty() || !stderrFile.empty();
    if (handOver) {
        handed[0] = passStd ? inheritableCopy(STD_INPUT_HANDLE) : nullptr;
        handed[1] = !stdoutFile.empty() ? inheritableFile(stdoutFile)
                    : passStd           ? inheritableCopy(STD_OUTPUT_HANDLE)
                                        : nullptr;
        handed[2] = !stderrFile.empty() ? inheritableFile(stderrFile)
                    : passStd           ? inheritableCopy(STD_ERROR_HANDLE)
                                        : nullptr;
        if ((!stdoutFile.empty() && !handed[1]) || (!stderrFile.empty() && !handed[2])) {
            emit("error stdfile " + std::to_string(GetLastError()));
            return 2;
        }
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = handed[0];
        startup.hStdOutput = handed[1];
        startup.hStdError = handed[2];
    }

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    std::vector<wchar_t> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back(L'\0');
    PROCESS_INFORMATION process = {};
    // Wine answers ERROR_INTERNAL_ERROR when the new process died inside Wine's own loader, before
    // it finished starting and before one instruction of the program ran; seen once in the
    // thousands of starts of a whole test run. Only that error is tried again: a program that
    // cannot start fails every attempt, and any other error is reported at once.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, handOver ? TRUE : FALSE,
                           CREATE_SUSPENDED, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process))
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts) {
            emit("error create " + std::to_string(error));
            return 3;
        }
        if (!passStd) // with --std this stream is the child's too
            std::fprintf(stderr, "run.exe: Wine's loader failed to start the child (attempt %d), trying again\n",
                         attempt);
        Sleep(200);
    }
    for (HANDLE handle : handed)
        if (handle)
            CloseHandle(handle);
    if (job && !AssignProcessToJobObject(job, process.hProcess)) {
        // Without the job the child would outlive a killed runner: refuse rather than leak it.
        const DWORD error = GetLastError();
        TerminateProcess(process.hProcess, 1);
        emit("error job " + std::to_string(error));
        return 3;
    }

    emit("pid " + std::to_string(process.dwProcessId));
    WindowWatch seen;
    seen.pid = process.dwProcessId;
    if (watch)
        EnumWindows(noteWindow, reinterpret_cast<LPARAM>(&seen));
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    // While watching, look every few milliseconds: a window that lived shorter than that is no window a user saw.
    while (WaitForSingleObject(process.hProcess, watch ? 5 : INFINITE) == WAIT_TIMEOUT)
        EnumWindows(noteWindow, reinterpret_cast<LPARAM>(&seen));

    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code)) {
        emit("error exitcode " + std::to_string(GetLastError()));
        return 3;
    }
    emit("exit " + std::to_string(static_cast<unsigned long>(code)));
    CloseHandle(process.hProcess);
    if (job)
        CloseHandle(job);
    return 0;
}
