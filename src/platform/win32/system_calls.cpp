/*
 * Each wrapper looks up its function again on every call through systemFunction and forwards the
 * arguments unchanged. When the lookup fails it returns a failure value of the call's own kind, or
 * does nothing for the calls with no result.
 */
#include "platform/win32/system_calls.h"

#include "platform/win32/system_library.h"

#include <olectl.h>
#include <shellapi.h>

namespace vesk::platform {

namespace {

// Bare file names only: loadSystemLibrary resolves them in the system folder.
constexpr wchar_t commonControls[] = L"comctl32.dll";
constexpr wchar_t shell[] = L"shell32.dll";
constexpr wchar_t com[] = L"ole32.dll";
constexpr wchar_t oleAutomation[] = L"oleaut32.dll";

} // namespace

BOOL initCommonControlsEx(const INITCOMMONCONTROLSEX* classes) {
    // decltype of the system's own declaration gives the pointer type, so the forwarded parameters
    // and calling convention match the system header exactly.
    const auto function = systemFunction<decltype(&InitCommonControlsEx)>(commonControls, "InitCommonControlsEx");
    return function ? function(classes) : FALSE;
}

HINSTANCE shellExecute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* folder, int show) {
    const auto function = systemFunction<decltype(&ShellExecuteW)>(shell, "ShellExecuteW");
    // ShellExecuteW reports its outcome as a small integer cast to HINSTANCE, where values above
    // 32 mean success, so the fallback uses the same encoding with an error code.
    return function ? function(owner, verb, file, parameters, folder, show)
                    : reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

PIDLIST_ABSOLUTE shBrowseForFolder(BROWSEINFOW* info) {
    const auto function = systemFunction<decltype(&SHBrowseForFolderW)>(shell, "SHBrowseForFolderW");
    return function ? function(info) : nullptr;
}

BOOL shGetPathFromIDList(PCIDLIST_ABSOLUTE list, wchar_t* path) {
    const auto function = systemFunction<decltype(&SHGetPathFromIDListW)>(shell, "SHGetPathFromIDListW");
    return function ? function(list, path) : FALSE;
}

HRESULT coInitializeEx(void* reserved, DWORD model) {
    const auto function = systemFunction<decltype(&CoInitializeEx)>(com, "CoInitializeEx");
    return function ? function(reserved, model) : E_FAIL;
}

// Without ole32 there is no function to call, so this and coTaskMemFree return without doing
// anything.
void coUninitialize() {
    if (const auto function = systemFunction<decltype(&CoUninitialize)>(com, "CoUninitialize"))
        function();
}

void coTaskMemFree(void* memory) {
    if (const auto function = systemFunction<decltype(&CoTaskMemFree)>(com, "CoTaskMemFree"))
        function(memory);
}

HRESULT createStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
    const auto function = systemFunction<decltype(&CreateStreamOnHGlobal)>(com, "CreateStreamOnHGlobal");
    return function ? function(block, deleteOnRelease, stream) : E_FAIL;
}

HRESULT oleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID interfaceId, void** object) {
    const auto function = systemFunction<decltype(&OleLoadPicture)>(oleAutomation, "OleLoadPicture");
    return function ? function(stream, size, runMode, interfaceId, object) : E_FAIL;
}

} // namespace vesk::platform
