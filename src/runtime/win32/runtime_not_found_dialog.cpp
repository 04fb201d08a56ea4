/*
 * Shows the runtime-not-found dialog and returns the folder and JVM library the user picks in it.
 * askForRuntime builds a RuntimeNotFoundDialog from the composed message, the configured VM type
 * and a download address, and runs it modally. From WM_INITDIALOG on, procedure finds the object
 * through the pointer kept in the dialog's user slot. OK stays disabled until Browse finds a
 * library in the chosen folder. OK copies runtimeFolder and chosenLibrary into the caller's
 * choice; Cancel, or a dialog that cannot be shown, returns false and leaves the choice untouched.
 */
#include "runtime/runtime_not_found_dialog.h"

#include "platform/win32/system_calls.h"
#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "runtime/not_found_message.h"
#include "runtime/runtime_folder.h"
#include "runtime/win32/hyperlink_control.h"
#include "runtime/win32/not_found_layout.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "ui/win32/dialog_layout.h"

#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

#include <memory>

namespace vesk {
namespace {

// The shell's folder browser and its dialog-style options want COM on the calling thread.
class ComApartment {
  public:
    // S_FALSE, meaning COM was already set up in this mode, counts as success and is balanced too.
    // An initialisation that fails because the thread uses another mode is never undone.
    ComApartment() : initialised_(SUCCEEDED(platform::coInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialised_)
            platform::coUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialised_;
};

// The folder browser's item list is freed through the COM task allocator.
void freeItemList(ITEMIDLIST* list) { platform::coTaskMemFree(list); }

class RuntimeNotFoundDialog {
  public:
    RuntimeNotFoundDialog(WideString text, VmType wantedVmType, WideString address)
        : vmType(wantedVmType), message(std::move(text)), address_(std::move(address)) {}

    // 1 (OK, with a library chosen) or 2 (Cancel); -1 when the dialog cannot be shown.
    INT_PTR show(HWND owner) {
        // `this` reaches WM_INITDIALOG as its lParam, which procedure stores.
        return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RUNTIME_NOT_FOUND), owner, procedure,
                               reinterpret_cast<LPARAM>(this));
    }

    const VmType vmType;
    const WideString message;
    WideString runtimeFolder; // ends with a backslash once chosen
    // Empty until Browse finds a library; OK depends on it.
    WideString chosenLibrary;

  private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT code, WPARAM wParam, LPARAM lParam) {
        // Messages that arrive before WM_INITDIALOG find no pointer and return FALSE, which leaves
        // them to the dialog manager.
        if (code == WM_INITDIALOG)
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<RuntimeNotFoundDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        return self ? self->handle(dialog, code, wParam) : FALSE;
    }

    INT_PTR handle(HWND dialog, UINT code, WPARAM wParam) {
        switch (code) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, IDC_DOWNLOAD_LINK, platform::wide(address_));
            SetDlgItemTextW(dialog, IDC_NOT_FOUND_MESSAGE, platform::wide(message));
            // Sized before the link measures where its text lies and registers its tooltip there.
            fitNotFoundDialogToTexts(dialog);
            link_.attach(GetDlgItem(dialog, IDC_DOWNLOAD_LINK));
            // The system's error icon, shared and not loaded from the module.
            SendDlgItemMessageW(dialog, IDC_ERROR_ICON, STM_SETICON,
                                reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_ERROR)), 0);
            // Disabled until browse finds a library.
            EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
            centerWindow(dialog, nullptr);
            return FALSE; // no focus of our own
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDOK:
                // OK is enabled only with a library; a command sent past a disabled button must
                // not end the dialog without one.
                if (!chosenLibrary.empty())
                    EndDialog(dialog, IDOK);
                return TRUE;
            case IDCANCEL:
                // Escape and the close box also arrive as IDCANCEL.
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            case IDC_BROWSE:
                browse(dialog);
                return TRUE;
            default:
                return FALSE;
            }
        default:
            return FALSE;
        }
    }

    void browse(HWND dialog) {
        // COM stays initialised only for the length of this browse.
        const ComApartment apartment;
        const WideString title = ErrorReporter::loadMessage(msgBrowseForRuntime);
        wchar_t displayName[MAX_PATH] = {};
        BROWSEINFOW info = {};
        info.hwndOwner = dialog;
        info.pszDisplayName = displayName;
        info.lpszTitle = platform::wide(title);
        // File-system folders only, the resizable dialog style, and no "New Folder" button.
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
        const std::unique_ptr<ITEMIDLIST, decltype(&freeItemList)> chosen(platform::shBrowseForFolder(&info),
                                                                          &freeItemList);
        if (!chosen)
            return; // cancelled: the previous choice stands
        wchar_t path[MAX_PATH] = {};
        // An item without a file-system path also leaves the previous choice standing.
        if (!platform::shGetPathFromIDList(chosen.get(), path))
            return;
        // A newly picked folder replaces the old choice even without a library: chosenLibrary
        // becomes empty and OK is disabled again.
        SetDlgItemTextW(dialog, IDC_RUNTIME_FOLDER, path);
        runtimeFolder = withTrailingSeparator(platform::fromWide(path));
        chosenLibrary = findJvmLibrary(runtimeFolder, vmType).path;
        EnableWindow(GetDlgItem(dialog, IDOK), !chosenLibrary.empty());
    }

    const WideString address_;
    HyperlinkControl link_;
};

} // namespace

bool askForRuntime(LaunchContext& context, RuntimeChoice& choice) {
    RuntimeNotFoundDialog dialog(composeNotFoundMessage(context), context.runtimeFilter->vmType,
                                 downloadPageOf(context));
    // The active window owns the dialog. Cancel and -1 (the dialog cannot be shown) both return
    // false.
    if (dialog.show(GetActiveWindow()) != IDOK)
        return false;
    choice.runtimeFolder = dialog.runtimeFolder;
    choice.jvmLibrary = dialog.chosenLibrary;
    return true;
}

} // namespace vesk
