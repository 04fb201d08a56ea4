/* Starts a program and times its first frame on the screen: the moment every given screen point
   shows the picture's colour there. It polls the screen itself (GetPixel on the screen's device
   context, which under Wine reads the X display), so any program is measured the same way, from
   outside, whatever it does inside.

   splash_watch_win32 [--timeout MS] --point X Y RRGGBB [--point ...] -- PROGRAM [ARGUMENT]

   Prints one line of key=value pairs, in milliseconds:
     spawn_to_window   from just before CreateProcessW to the first visible top-level window of
                       the process (any class, any size)
     spawn_to_frame    from just before CreateProcessW to the frame on the screen
     created_to_frame  from the process's creation time (GetProcessTimes) to the frame
     processor         the process's user and kernel time when the frame was seen
   then ends the program (TerminateProcess) and exits with 0; 1 on a timeout or a usage error. */
// GetSystemTimePreciseAsFileTime is declared for Windows 8 and later; Wine has it.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#define MAX_POINTS 16

struct Point {
    int x, y;
    COLORREF colour;
};

struct Search {
    DWORD processId;
    BOOL found;
};

static BOOL CALLBACK findVisibleWindow(HWND window, LPARAM parameter) {
    struct Search* search = (struct Search*)parameter;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = TRUE;
        return FALSE;
    }
    return TRUE;
}

static double millisecondsBetween(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return (double)(to.QuadPart - from.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

static ULONGLONG ticksOf(FILETIME time) { return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime; }

int wmain(int argc, wchar_t** argv) {
    struct Point points[MAX_POINTS];
    int pointCount = 0;
    int timeout = 20000;
    int at = 1;
    for (; at < argc && wcscmp(argv[at], L"--") != 0; ++at) {
        if (wcscmp(argv[at], L"--timeout") == 0 && at + 1 < argc) {
            timeout = _wtoi(argv[++at]);
        } else if (wcscmp(argv[at], L"--point") == 0 && at + 3 < argc && pointCount < MAX_POINTS) {
            const unsigned long rgb = wcstoul(argv[at + 3], NULL, 16);
            points[pointCount].x = _wtoi(argv[at + 1]);
            points[pointCount].y = _wtoi(argv[at + 2]);
            points[pointCount].colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            ++pointCount;
            at += 3;
        } else {
            break;
        }
    }
    if (at + 1 >= argc || wcscmp(argv[at], L"--") != 0 || pointCount == 0) {
        fputs("error usage\n", stdout);
        return 1;
    }
    static wchar_t commandLine[32768];
    _snwprintf(commandLine, 32767, at + 2 < argc ? L"\"%ls\" %ls" : L"\"%ls\"", argv[at + 1],
               at + 2 < argc ? argv[at + 2] : L"");

    HDC screen = GetDC(NULL);
    LARGE_INTEGER frequency, spawned, now, windowAt = {0};
    QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    QueryPerformanceCounter(&spawned);
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        printf("error start %lu\n", GetLastError());
        return 1;
    }
    struct Search search = {process.dwProcessId, FALSE};
    BOOL shown = FALSE;
    for (;;) {
        QueryPerformanceCounter(&now);
        if (!search.found) {
            EnumWindows(findVisibleWindow, (LPARAM)&search);
            if (search.found)
                windowAt = now;
        }
        if (search.found) {
            shown = TRUE;
            for (int i = 0; i < pointCount && shown; ++i)
                shown = GetPixel(screen, points[i].x, points[i].y) == points[i].colour;
            if (shown) {
                QueryPerformanceCounter(&now); // the frame is surely on the screen by now
                break;
            }
        }
        if (millisecondsBetween(spawned, now, frequency) > timeout ||
            WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        Sleep(1);
    }
    FILETIME frameTime, created, exited, kernel, user;
    GetSystemTimePreciseAsFileTime(&frameTime);
    GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ReleaseDC(NULL, screen);
    if (!shown) {
        fputs(search.found ? "error no-frame\n" : "error no-window\n", stdout);
        return 1;
    }
    printf("spawn_to_window=%.3f spawn_to_frame=%.3f created_to_frame=%.3f processor=%.3f\n",
           millisecondsBetween(spawned, windowAt, frequency), millisecondsBetween(spawned, now, frequency),
           (double)(ticksOf(frameTime) - ticksOf(created)) / 10000.0,
           (double)(ticksOf(kernel) + ticksOf(user)) / 10000.0);
    return 0;
}
