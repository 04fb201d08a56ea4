/* The least a program can do to show a picture: load the BMP named on the command line, centre a
   popup window of its size on the screen and copy the bitmap into it on every paint. The splash
   benchmark measures the launcher's own splash window against this. Nothing else is set up.

   Built with WITH_SPLASH_IMPORTS, it also imports the system libraries the launcher's splash
   needs (OLE, OLE automation) without calling them; with WITH_LAUNCHER_IMPORTS as well, all those
   the launcher imports (and common controls, shell). The benchmark's measure of what loading
   them costs before the first line of the program runs. */
#include <windows.h>
#ifdef WITH_SPLASH_IMPORTS
#include <ole2.h>
#include <olectl.h>
#ifdef WITH_LAUNCHER_IMPORTS
#include <commctrl.h>
#include <shellapi.h>
#endif

static void importLikeTheLauncher(void) {
    static volatile int never = 0; /* the calls stay in the image, never made */
    if (never) {
        CoTaskMemFree(NULL);
        OleLoadPicture(NULL, 0, FALSE, NULL, NULL);
#ifdef WITH_LAUNCHER_IMPORTS
        InitCommonControls();
        ShellExecuteW(NULL, NULL, NULL, NULL, NULL, 0);
#endif
    }
}
#endif

static HBITMAP picture;
static BITMAP size;

static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC target = BeginPaint(window, &paint);
        HDC memory = CreateCompatibleDC(target);
        HGDIOBJ previous = SelectObject(memory, picture);
        BitBlt(target, 0, 0, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    (void)previous;
    (void)show;
#ifdef WITH_SPLASH_IMPORTS
    importLikeTheLauncher();
#endif
    picture = (HBITMAP)LoadImageW(NULL, commandLine, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!picture || !GetObjectW(picture, sizeof size, &size))
        return 1;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"MinimalSplash";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(
        WS_EX_TOOLWINDOW, L"MinimalSplash", NULL, WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - size.bmWidth) / 2,
        (GetSystemMetrics(SM_CYSCREEN) - size.bmHeight) / 2, size.bmWidth, size.bmHeight, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
