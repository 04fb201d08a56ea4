#include "splash/splash_window.h"

#include "platform/win32/wide.h"
#include "shared/launch_context.h"
#include "splash/owner_hand_over.h"
#include "splash/splash_geometry.h"
#include "splash/splash_screen.h"
#include "splash/win32/splash_picture.h"

#include <windows.h>

namespace vesk {

// The window of the own splash and the picture it shows, drawn once into `bitmap`. Made empty on
// the main thread, filled on the splash thread, deleted on the main thread after that thread ended.
class SplashWindow {
  public:
    explicit SplashWindow(std::atomic<platform::WindowHandle>& owner) : ownerHandOver(owner) {}
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    HWND handle = nullptr;
    platform::OwnedBitmap bitmap;
    OwnerHandOver ownerHandOver; // the window as the owner of error boxes
};

void SplashWindowDeleter::operator()(SplashWindow* window) const noexcept { delete window; }

namespace {

constexpr wchar_t splashClassName[] = L"SplashScreenWindow";
constexpr UINT splashClassStyles = CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW;

// Painting only copies the prepared bitmap.
void paint(HWND window, const SplashWindow& splash) {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    HDC memory = CreateCompatibleDC(target);
    BITMAP size{};
    if (memory && splash.bitmap && GetObjectW(splash.bitmap.get(), sizeof size, &size)) {
        HGDIOBJ previous = SelectObject(memory, splash.bitmap.get());
        BitBlt(target, 0, 0, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
    }
    if (memory)
        DeleteDC(memory);
    EndPaint(window, &paint);
}

LRESULT CALLBACK splashWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    const auto* splash = reinterpret_cast<const SplashWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (splash) {
            paint(window, *splash);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1; // the bitmap covers the whole window: never show the background between paints
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerSplashClass(bool dropShadow) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = dropShadow ? splashClassStyles : splashClassStyles & ~static_cast<UINT>(CS_DROPSHADOW);
    windowClass.lpfnWndProc = splashWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = splashClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND createSplashWindow(SplashWindow& splash, const WideString& picturePath, bool dropShadow) {
    bool registered = registerSplashClass(dropShadow);
    if (!registered && dropShadow)
        registered = registerSplashClass(false); // a system without drop shadows refuses the style

    std::int32_t width = 0;
    std::int32_t height = 0;
    {
        SplashPicture picture;
        picture.loadFile(picturePath);
        renderToBitmap(picture, splash.bitmap);
        width = picture.width();
        height = picture.height();
    }
    const SplashRect rect =
        splashWindowRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height);
    if (!registered)
        return nullptr;
    splash.handle = CreateWindowExW(WS_EX_TOOLWINDOW, splashClassName, nullptr, WS_POPUP, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), &splash);
    return splash.handle;
}

DWORD WINAPI runSplashThread(void* parameter) {
    LaunchContext& context = *static_cast<LaunchContext*>(parameter);
    SplashWindow& splash = *context.splash.splashWindow;
    const HWND window =
        createSplashWindow(splash, context.splash.settings->picture, wantsDropShadow(context.splash.settings->shadow));
    if (window) {
        splash.ownerHandOver.publish(window);
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (window) {
        splash.ownerHandOver.withdraw(window);
        DestroyWindow(window);
    }
    return 0;
}

} // namespace

void startSplashWindow(LaunchContext& context) {
    context.splash.splashWindow.reset(new SplashWindow(context.ownerWindow));
    DWORD threadId = 0;
    context.splash.splashThread.reset(CreateThread(nullptr, 0, runSplashThread, &context, 0, &threadId));
    context.splash.splashThreadId = threadId;
    if (!context.splash.splashThread)
        context.splash.splashWindow.reset();
}

void closeSplash(LaunchContext& context) {
    if (!context.splash.splashWindow)
        return;
    // No box may name the window as its owner once it is going: it would not be shown at all. A
    // splash thread still creating its window sees this and never publishes it.
    context.splash.splashWindow->ownerHandOver.beginClosing();
    // The thread may not have its message queue yet, so the quit is posted again until the thread
    // has ended. Waiting briefly between the posts keeps the queue from filling meanwhile.
    const HANDLE thread = context.splash.splashThread.get();
    DWORD status = STILL_ACTIVE;
    while (GetExitCodeThread(thread, &status) && status == STILL_ACTIVE) {
        PostThreadMessageW(context.splash.splashThreadId, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, 10);
    }
    context.splash.splashThread.reset();
    context.splash.splashWindow.reset();
}

} // namespace vesk
