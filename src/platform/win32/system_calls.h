// The calls into system libraries that only the dialogs, the splash picture and the download link
// make, each with the system's own signature: the library is loaded at the first call
// (system_library.h), and a call whose library or export cannot be had fails as the system call
// fails.
#pragma once

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <objbase.h>
#include <ocidl.h>
#include <shlobj.h>

namespace vesk::platform {

// comctl32
BOOL initCommonControlsEx(const INITCOMMONCONTROLSEX* classes);

// shell32; shellExecute answers SE_ERR_DLLNOTFOUND when the shell cannot be loaded.
HINSTANCE shellExecute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* folder, int show);
PIDLIST_ABSOLUTE shBrowseForFolder(BROWSEINFOW* info);
BOOL shGetPathFromIDList(PCIDLIST_ABSOLUTE list, wchar_t* path);

// ole32
HRESULT coInitializeEx(void* reserved, DWORD model);
void coUninitialize();
void coTaskMemFree(void* memory);
HRESULT createStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);

// oleaut32
HRESULT oleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID interfaceId, void** object);

} // namespace vesk::platform
