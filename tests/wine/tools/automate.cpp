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
//   automate.exe post <window> <message> <wParam> <lParam>
//       Posts a message to a window (numbers in decimal or 0x hex), as input would arrive.
//   automate.exe key <window> <virtual key>
//       Presses and releases a key in the window's thread: the key messages go to the control
//       that has the keyboard focus there (or to the window when none has).
//   automate.exe size <window> <width> <height>
//       Asks the window to take this outer size, as dragging its frame would; prints the size it took.
//   automate.exe show <window> <SW_ command number>
//       Maximises, restores or minimises a window.
//   automate.exe enable <window> <0|1>
//       Disables or enables a window.
//   automate.exe cursor <window> <x> <y>
//       Moves the mouse to a client point of the window, lets the window see the move and prints
//       the cursor then shown ({"cursor":<handle>}).
//   automate.exe syscolor <index>
//       Prints a system colour ({"rgb":[r,g,b]}), such as COLOR_GRAYTEXT (17).
//   automate.exe textfit <window> <font face> <points>
//       Measures the text of each of the window's controls (edits aside) with that font, as a
//       dialog template names it (another process's font handle cannot be used here), and prints
//       one JSON line: the font's dialog base units and, per control, its client size and the
//       size its text takes: on one line for buttons, broken into lines within the control's
//       width for static texts, as they draw it.
//   automate.exe browse <pid> <folder|-> [timeout_ms]
//       In the process's shell folder browser, selects the folder and presses OK, or with "-"
//       presses Cancel.
//
// Exit codes: 0 done, 1 timed out (a line on stderr says what was missing), 2 bad usage.

#include "tool_support.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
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
                       ",\"enabled\":" + json(IsWindowEnabled(control) != FALSE) + ",\"rect\":" + json(rect) +
                       ",\"exstyle\":" + json(static_cast<unsigned long>(GetWindowLongW(control, GWL_EXSTYLE)));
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
    RECT client = {};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    std::string line =
        "{\"handle\":" + json(window) + ",\"client\":" + json(client) + ",\"focus\":" + json(thread.hwndFocus) +
        ",\"class\":" + json(tool_support::windowClass(window)) +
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

HWND windowArgument(const wchar_t* text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(text, nullptr, 0)));
}

int post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!PostMessageW(window, message, wParam, lParam)) {
        std::fprintf(stderr, "automate: posting failed: %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    return 0;
}

int pressKey(HWND window, UINT key) {
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    HWND target = thread.hwndFocus ? thread.hwndFocus : window;
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    if (post(target, WM_KEYDOWN, key, 1 | (scan << 16)) != 0)
        return 1;
    return post(target, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

int resize(HWND window, int width, int height) {
    if (!SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        std::fprintf(stderr, "automate: SetWindowPos failed: %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    RECT rect = {};
    GetWindowRect(window, &rect);
    emit("{\"size\":[" + std::to_string(rect.right - rect.left) + "," + std::to_string(rect.bottom - rect.top) + "]}");
    return 0;
}

int moveCursor(HWND window, int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    // The window sees the move as the system would tell it: hit test, cursor, move.
    ask(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ask(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    Sleep(100);
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
    // Cursor handles are the showing process's own: compare them with another reading.
    emit("{\"cursor\":" + json(reinterpret_cast<HWND>(info.hCursor)) + "}");
    return 0;
}

int textFit(HWND window, const std::wstring& face, int points) {
    HDC dc = GetDC(nullptr);
    LOGFONTW description = {};
    description.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    description.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(description.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&description);
    const HGDIOBJ previous = SelectObject(dc, font);
    // The dialog manager's base units for a dialog font: the average width of the 52 letters,
    // rounded, and the font's height.
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SIZE letters = {};
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    std::string line = "{\"units\":[" + std::to_string((letters.cx / 26 + 1) / 2) + "," +
                       std::to_string(metrics.tmHeight) + "],\"controls\":[";
    bool first = true;
    for (HWND control : controlsOf(window)) {
        const std::wstring kind = tool_support::windowClass(control);
        const std::wstring text = tool_support::windowText(control);
        if (text.empty() || lstrcmpiW(kind.c_str(), L"Edit") == 0)
            continue;
        RECT client = {};
        GetClientRect(control, &client);
        SIZE needed = {};
        if (lstrcmpiW(kind.c_str(), L"Static") == 0) {
            RECT r = {0, 0, client.right, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            needed = {r.right, r.bottom};
        } else {
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &needed);
        }
        line += std::string(first ? "" : ",") +
                "{\"id\":" + json(static_cast<unsigned long>(GetDlgCtrlID(control) & 0xFFFF)) +
                ",\"class\":" + json(kind) + ",\"text\":" + json(text) + ",\"size\":[" + std::to_string(client.right) +
                "," + std::to_string(client.bottom) + "],\"text_size\":[" + std::to_string(needed.cx) + "," +
                std::to_string(needed.cy) + "]}";
        first = false;
    }
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    emit(line + "]}");
    return 0;
}

HWND findFolderBrowser(DWORD pid) {
    // The browser is the process's visible dialog that another of its windows owns.
    for (HWND window : topLevelWindows(pid))
        if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) && tool_support::windowClass(window) == L"#32770")
            return window;
    return nullptr;
}

int browse(DWORD pid, const std::wstring& folder, DWORD timeout) {
    const DWORD start = GetTickCount();
    HWND browser = nullptr;
    while (!(browser = findFolderBrowser(pid))) {
        if (processEnded(pid) || GetTickCount() - start >= timeout) {
            std::fprintf(stderr, "automate: no folder browser in process %lu\n", static_cast<unsigned long>(pid));
            return 1;
        }
        Sleep(pollInterval);
    }
    // The browser fills its folder tree after it shows; a selection made before is lost.
    HWND tree = nullptr;
    for (HWND control : controlsOf(browser))
        if (tool_support::windowClass(control) == L"SysTreeView32")
            tree = control;
    while (!tree || ask(tree, TVM_GETCOUNT) == 0) {
        if (processEnded(pid) || GetTickCount() - start >= timeout) {
            std::fprintf(stderr, "automate: the folder browser shows no folders\n");
            return 1;
        }
        Sleep(pollInterval);
        if (!tree)
            for (HWND control : controlsOf(browser))
                if (tool_support::windowClass(control) == L"SysTreeView32")
                    tree = control;
    }
    Sleep(200);
    if (folder == L"-")
        return post(browser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // BFFM_SETSELECTIONW takes a path in the browser's own memory; the tree's items are read
    // back through the same memory.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) {
        std::fprintf(stderr, "automate: cannot open process %lu\n", static_cast<unsigned long>(pid));
        return 1;
    }
    constexpr SIZE_T textUnits = MAX_PATH;
    const SIZE_T bytes =
        std::max<SIZE_T>((folder.size() + 1) * sizeof(wchar_t), sizeof(TVITEMW) + textUnits * sizeof(wchar_t));
    auto* remote =
        static_cast<char*>(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    const bool written =
        remote && WriteProcessMemory(process, remote, folder.c_str(), (folder.size() + 1) * sizeof(wchar_t), nullptr);
    // The browser takes a selection only once its tree can expand the path, and takes it as its
    // answer only once the tree shows the folder selected; OK before that returns the folder it
    // started with. So the selection is asked for again until the tree shows it.
    std::wstring trimmed = folder;
    while (trimmed.size() > 3 && trimmed.back() == L'\\')
        trimmed.pop_back();
    // A drive's item shows its label: there is no name to compare with.
    const std::wstring name = trimmed.size() > 3 ? trimmed.substr(trimmed.find_last_of(L'\\') + 1) : std::wstring();
    std::wstring shown;
    bool selected = false;
    for (unsigned attempt = 0; written && !selected; ++attempt) {
        if (attempt % 10 == 0) {
            WriteProcessMemory(process, remote, folder.c_str(), (folder.size() + 1) * sizeof(wchar_t), nullptr);
            DWORD_PTR result = 0; // the browser answers with nothing useful: a dialog's result
            SendMessageTimeoutW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                5000, &result);
            if (name.empty())
                selected = true;
        }
        Sleep(pollInterval);
        if (const auto item = reinterpret_cast<HTREEITEM>(ask(tree, TVM_GETNEXTITEM, TVGN_CARET, 0))) {
            TVITEMW query = {};
            query.mask = TVIF_TEXT;
            query.hItem = item;
            query.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
            query.cchTextMax = textUnits;
            wchar_t text[textUnits] = {};
            if (WriteProcessMemory(process, remote, &query, sizeof query, nullptr) &&
                ask(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) &&
                ReadProcessMemory(process, remote + sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t), nullptr))
                shown = text;
        }
        selected = selected || lstrcmpiW(shown.c_str(), name.c_str()) == 0;
        if (!selected && (processEnded(pid) || GetTickCount() - start >= timeout)) {
            std::fprintf(stderr, "automate: the folder browser shows %ls selected, not %ls\n", shown.c_str(),
                         name.c_str());
            break;
        }
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!selected) {
        std::fprintf(stderr, "automate: cannot select %ls in the folder browser\n", folder.c_str());
        return 1;
    }
    Sleep(100);
    return post(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(browser, IDOK)));
}

int usage() {
    std::fprintf(stderr, "usage: automate.exe windows <pid> [timeout_ms]\n"
                         "       automate.exe click <pid> <control id> [timeout_ms]\n"
                         "       automate.exe shown|gone <pid> <class> [timeout_ms]\n"
                         "       automate.exe instance <name> [timeout_ms]\n"
                         "       automate.exe post <window> <message> <wParam> <lParam>\n"
                         "       automate.exe key <window> <virtual key>\n"
                         "       automate.exe size <window> <width> <height>\n"
                         "       automate.exe show <window> <SW_ command>\n"
                         "       automate.exe enable <window> <0|1>\n"
                         "       automate.exe cursor <window> <x> <y>\n"
                         "       automate.exe syscolor <index>\n"
                         "       automate.exe textfit <window> <font face> <points>\n"
                         "       automate.exe browse <pid> <folder|-> [timeout_ms]\n");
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
    auto number = [&](int index) { return std::wcstoll(argv[index], nullptr, 0); };
    if (command == L"syscolor" && argc == 3) {
        const COLORREF colour = GetSysColor(static_cast<int>(number(2)));
        emit("{\"rgb\":[" + std::to_string(GetRValue(colour)) + "," + std::to_string(GetGValue(colour)) + "," +
             std::to_string(GetBValue(colour)) + "]}");
        return 0;
    }
    if (command == L"post" && argc == 6)
        return post(windowArgument(argv[2]), static_cast<UINT>(number(3)), static_cast<WPARAM>(number(4)),
                    static_cast<LPARAM>(number(5)));
    if (command == L"key" && argc == 4)
        return pressKey(windowArgument(argv[2]), static_cast<UINT>(number(3)));
    if (command == L"size" && argc == 5)
        return resize(windowArgument(argv[2]), static_cast<int>(number(3)), static_cast<int>(number(4)));
    if (command == L"show" && argc == 4)
        return ShowWindowAsync(windowArgument(argv[2]), static_cast<int>(number(3))) ? 0 : 1;
    if (command == L"enable" && argc == 4) {
        EnableWindow(windowArgument(argv[2]), number(3) != 0);
        return 0;
    }
    if (command == L"cursor" && argc == 5)
        return moveCursor(windowArgument(argv[2]), static_cast<int>(number(3)), static_cast<int>(number(4)));
    if (command == L"textfit" && argc == 5)
        return textFit(windowArgument(argv[2]), argv[3], static_cast<int>(number(4)));
    if (command == L"browse" && (argc == 4 || argc == 5))
        return browse(pid, argv[3], argc == 5 ? std::wcstoul(argv[4], nullptr, 10) : 10000);
    if (command == L"windows" && argc <= 4)
        return listWindows(pid, argc == 4 ? std::wcstoul(argv[3], nullptr, 10) : 10000);
    if (command == L"click" && (argc == 4 || argc == 5))
        return click(pid, std::wcstol(argv[3], nullptr, 10), argc == 5 ? std::wcstoul(argv[4], nullptr, 10) : 10000);
    if ((command == L"shown" || command == L"gone") && (argc == 4 || argc == 5))
        return waitForClass(pid, argv[3], command == L"shown", argc == 5 ? std::wcstoul(argv[4], nullptr, 10) : 10000);
    return usage();
}
