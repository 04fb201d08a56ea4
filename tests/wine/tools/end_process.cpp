// end_process.exe <pid> <code>: ends a running process from outside with the given exit code.
//
// The code is the proof that the process was still running when it was ended: a process that
// had already ended keeps its own code, and this tool then fails. Prints "ended" and exits with
// 0, or prints "error <stage> <Windows error code>" and exits with 1; 2 is bad usage.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: end_process.exe <pid> <code>\n");
        return 2;
    }
    const DWORD pid = std::wcstoul(argv[1], nullptr, 10);
    const UINT code = std::wcstoul(argv[2], nullptr, 10);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) {
        std::printf("error open %lu\n", GetLastError());
        return 1;
    }
    DWORD current = 0;
    if (!GetExitCodeProcess(process, &current) || current != STILL_ACTIVE) {
        std::printf("error ended-before %lu\n", current);
        CloseHandle(process);
        return 1;
    }
    const bool ended = TerminateProcess(process, code) && WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
    const DWORD error = ended ? 0 : GetLastError();
    CloseHandle(process);
    if (!ended) {
        std::printf("error terminate %lu\n", error);
        return 1;
    }
    std::printf("ended\n");
    return 0;
}
