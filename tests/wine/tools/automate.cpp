// automate.exe: reads and presses another process's windows, as a user would see them.
//
//   automate.exe windows <pid> [timeout_ms]
//       Waits until the process has a visible top-level window with controls, then prints one
//       JSON line per top-level window of the process, with its controls nested.
//   automate.exe click <pid> <control id> [timeout_ms]
//       Waits for a visible, enabled control with that id in a visible top-level window of the
//       process and presses it (BN_CLICKED to its dialog, as the button itself would send).
//   automate.exe shown <pid> <class> [timeout_ms]
//       Waits until the process has a visible top-level window of that class (one without
//       controls counts), then prints the process's top-level windows as `windows` does.
//   automate.exe gone <pid> <class> [timeout_ms]
//       Waits until the process has no top-level window of that class any more.
//   automate.exe instance <name> [timeout_ms]
//       Waits until a launcher's single-instance block of that name exists with its listener's id
//       and prints one JSON line of what another process finds under the name: the block's
//       header, the id the name registers as a message, and whether the event <name>_upr_evt
//       exists and is signalled.
//
// Exit codes: 0 done, 1 timed out (a line on stderr says what was missing), 2 bad usage.

#include "tool_support.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD pollInterval = 20;

std::string json(const std::wstring& text) { return tool_support::jsonString(text); }

std::string json(bool value) { return value ? "true" : "false"; }

std::string json(unsigned long value) { return std::to_string(value); }

std::string json(HWND window) { return std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window))); }

std::string json(const RECT& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

void emit(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

DWORD_PTR ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 1000, &result))
        return 0;
    return result;
}

struct Search {
    DWORD pid = 0;
    std::vector<HWND> windows;
};

static BOOL CALLBACK collectTopLevel(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid)
        search->windows.push_back(window);
    return TRUE;
}

static BOOL CALLBACK collectChild(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

std::vector<HWND> topLevelWindows(DWORD pid) {
    Search search;
    search.pid = pid;
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

std::vector<HWND> controlsOf(HWND window) {
    std::vector<HWND> controls;
    EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

bool processEnded(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

std::string describeControl(HWND control) {
    const std::wstring kind = tool_support::windowClass(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    RECT rect = {};
    GetWindowRect(control, &rect);
    std::string line = "{\"handle\":" + json(control) +
                       ",\"id\":" + json(static_cast<unsigned long>(GetDlgCtrlID(control) & 0xFFFF)) +
                       ",\"parent\":" + json(GetParent(control)) + ",\"class\":" + json(kind) +
                       ",\"text\":" + json(tool_support::windowText(control)) +
                       ",\"style\":" + json(static_cast<unsigned long>(style)) +
                       ",\"visible\":" + json(IsWindowVisible(control) != FALSE) +
                       ",\"enabled\":" + json(IsWindowEnabled(control) != FALSE) + ",\"rect\":" + json(rect);
    if (lstrcmpiW(kind.c_str(), L"Button") == 0)
        line += ",\"checked\":" + json(static_cast<unsigned long>(ask(control, BM_GETCHECK)));
    if (lstrcmpiW(kind.c_str(), L"Static") == 0) {
        // A picture in a static control: an icon (SS_ICON) or a bitmap (SS_BITMAP).
        const bool hasImage = ask(control, STM_GETICON) != 0 || ask(control, STM_GETIMAGE, IMAGE_BITMAP) != 0 ||
                              ask(control, STM_GETIMAGE, IMAGE_ICON) != 0;
        line += ",\"image\":" + json(hasImage);
    }
    return line + "}";
}

std::string describeWindow(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    std::string line =
        "{\"handle\":" + json(window) + ",\"class\":" + json(tool_support::windowClass(window)) +
        ",\"caption\":" + json(tool_support::windowText(window)) + ",\"owner\":" + json(GetWindow(window, GW_OWNER)) +
        ",\"style\":" + json(static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE))) +
        ",\"exstyle\":" + json(static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE))) +
        ",\"visible\":" + json(IsWindowVisible(window) != FALSE) +
        ",\"enabled\":" + json(IsWindowEnabled(window) != FALSE) + ",\"rect\":" + json(rect) +
        ",\"classStyle\":" + json(static_cast<unsigned long>(GetClassLongW(window, GCL_STYLE))) + ",\"controls\":[";
    bool first = true;
    for (HWND control : controlsOf(window)) {
        line += (first ? "" : ",") + describeControl(control);
        first = false;
    }
    return line + "]}";
}

bool shownWithControls(DWORD pid) {
    for (HWND window : topLevelWindows(pid))
        if (IsWindowVisible(window) && !controlsOf(window).empty())
            return true;
    return false;
}

int listWindows(DWORD pid, DWORD timeout) {
    const DWORD start = GetTickCount();
    while (!shownWithControls(pid)) {
        if (processEnded(pid)) {
            std::fprintf(stderr, "automate: process %lu ended without showing a window\n",
                         static_cast<unsigned long>(pid));
            return 1;
        }
        if (GetTickCount() - start >= timeout) {
            std::fprintf(stderr, "automate: no visible window with controls for process %lu within %lu ms\n",
                         static_cast<unsigned long>(pid), static_cast<unsigned long>(timeout));
            return 1;
        }
        Sleep(pollInterval);
    }
    for (HWND window : topLevelWindows(pid))
        emit(describeWindow(window));
    return 0;
}

bool hasWindowOfClass(DWORD pid, const wchar_t* className, bool visibleOnly) {
    for (HWND window : topLevelWindows(pid))
        if ((!visibleOnly || IsWindowVisible(window)) && tool_support::windowClass(window) == className)
            return true;
    return false;
}

// Waits until the process shows a window of the class (`present`) or has none left.
int waitForClass(DWORD pid, const wchar_t* className, bool present, DWORD timeout) {
    const DWORD start = GetTickCount();
    while (hasWindowOfClass(pid, className, present) != present) {
        if (present && processEnded(pid)) {
            std::fprintf(stderr, "automate: process %lu ended without showing a window of class %ls\n",
                         static_cast<unsigned long>(pid), className);
            return 1;
        }
        if (GetTickCount() - start >= timeout) {
            std::fprintf(stderr, "automate: process %lu %s a window of class %ls after %lu ms\n",
                         static_cast<unsigned long>(pid), present ? "shows no" : "still has", className,
                         static_cast<unsigned long>(timeout));
            return 1;
        }
        Sleep(pollInterval);
    }
    if (present)
        for (HWND window : topLevelWindows(pid))
            emit(describeWindow(window));
    return 0;
}

int click(DWORD pid, int id, DWORD timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (HWND window : topLevelWindows(pid)) {
            if (!IsWindowVisible(window))
                continue;
            HWND button = GetDlgItem(window, id);
            if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button))
                continue;
            if (!PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button))) {
                std::fprintf(stderr, "automate: posting to window %lu failed: %lu\n",
                             static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)),
                             static_cast<unsigned long>(GetLastError()));
                return 1;
            }
            emit("{\"clicked\":" + json(button) + ",\"window\":" + json(window) + "}");
            return 0;
        }
        if (processEnded(pid) || GetTickCount() - start >= timeout) {
            std::fprintf(stderr, "automate: no visible, enabled control %d in a window of process %lu\n", id,
                         static_cast<unsigned long>(pid));
            return 1;
        }
        Sleep(pollInterval);
    }
}

struct InstanceHeader {
    DWORD listenerThreadId;
    DWORD firstProcessId;
    DWORD messageId;
};

int describeInstance(const std::wstring& name, DWORD timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str())) {
            const auto* header = static_cast<const InstanceHeader*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
            MEMORY_BASIC_INFORMATION region = {};
            if (header)
                VirtualQuery(header, &region, sizeof region);
            const InstanceHeader seen = header ? *header : InstanceHeader{};
            if (header)
                UnmapViewOfFile(header);
            CloseHandle(mapping);
            if (seen.listenerThreadId != 0) {
                HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, (name + L"_upr_evt").c_str());
                const bool signalled = event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
                if (event)
                    CloseHandle(event);
                emit("{\"listener\":" + json(seen.listenerThreadId) + ",\"process\":" + json(seen.firstProcessId) +
                     ",\"message\":" + json(seen.messageId) +
                     ",\"registered\":" + json(static_cast<unsigned long>(RegisterWindowMessageW(name.c_str()))) +
                     ",\"view_size\":" + json(static_cast<unsigned long>(region.RegionSize)) +
                     ",\"event\":" + json(event != nullptr) + ",\"signalled\":" + json(signalled) + "}");
                return 0;
            }
        }
        if (GetTickCount() - start >= timeout) {
            std::fprintf(stderr, "automate: no single-instance block with a listener under %ls within %lu ms\n",
                         name.c_str(), static_cast<unsigned long>(timeout));
            return 1;
        }
        Sleep(5);
    }
}

int usage() {
    std::fprintf(stderr, "usage: automate.exe windows <pid> [timeout_ms]\n"
                         "       automate.exe click <pid> <control id> [timeout_ms]\n"
                         "       automate.exe shown|gone <pid> <class> [timeout_ms]\n"
                         "       automate.exe instance <name> [timeout_ms]\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return usage();
    const std::wstring command = argv[1];
    if (command == L"instance" && argc <= 4)
        return describeInstance(argv[2], argc == 4 ? std::wcstoul(argv[3], nullptr, 10) : 10000);
    const DWORD pid = std::wcstoul(argv[2], nullptr, 10);
    if (command == L"windows" && argc <= 4)
        return listWindows(pid, argc == 4 ? std::wcstoul(argv[3], nullptr, 10) : 10000);
    if (command == L"click" && (argc == 4 || argc == 5))
        return click(pid, std::wcstol(argv[3], nullptr, 10), argc == 5 ? std::wcstoul(argv[4], nullptr, 10) : 10000);
    if ((command == L"shown" || command == L"gone") && (argc == 4 || argc == 5))
        return waitForClass(pid, argv[3], command == L"shown", argc == 5 ? std::wcstoul(argv[4], nullptr, 10) : 10000);
    return usage();
}
