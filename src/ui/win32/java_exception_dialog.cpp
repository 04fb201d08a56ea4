#include "ui/java_exception_dialog.h"

#include "platform/win32/wide.h"
#include "resources/resource_ids.h"
#include "shared/trace.h"
#include "ui/win32/dialog_layout.h"

#include <windows.h>

namespace vesk {
namespace {

constexpr AnchorEntry exceptionAnchors[] = {
    {IDC_EXCEPTION_GROUP, AnchorStretchX | AnchorStretchY},
    {IDC_EXCEPTION_HEADING, AnchorStretchX},
    {IDC_EXCEPTION_WARNING, AnchorStretchX | AnchorMoveY},
    {IDC_EXCEPTION_INSTRUCTION, AnchorStretchX | AnchorMoveY},
    {IDC_EXCEPTION_TEXT, AnchorStretchX | AnchorStretchY},
    {IDOK, AnchorMoveX | AnchorMoveY},
    {IDCANCEL, AnchorMoveX | AnchorMoveY},
    {-1, 0},
};

class JavaExceptionDialog {
  public:
    explicit JavaExceptionDialog(WideString text) : text_(std::move(text)) {}

    INT_PTR run(HWND owner) {
        return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_JAVA_EXCEPTION), owner, procedure,
                               reinterpret_cast<LPARAM>(this));
    }

  private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG)
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<JavaExceptionDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        return self ? self->handle(dialog, message, wParam, lParam) : FALSE;
    }

    INT_PTR handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        // Size changes and the minimum size belong to the layout before anything else.
        LRESULT result = 0;
        if (handleLayoutMessage(layout_, dialog, message, wParam, lParam, result)) {
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
            return TRUE;
        }
        switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, IDC_EXCEPTION_TEXT, platform::wide(text_));
            SendDlgItemMessageW(dialog, IDC_EXCEPTION_TEXT, EM_SETREADONLY, TRUE, 0);
            SendDlgItemMessageW(dialog, IDC_EXCEPTION_ICON, STM_SETICON,
                                reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_ERROR)), 0);
            centerWindow(dialog, nullptr);
            initDialogLayout(layout_, dialog, exceptionAnchors, true, true, WS_CLIPCHILDREN);
            return FALSE; // the dialog manager leaves the focus alone
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
        }
    }

    WideString text_;
    DialogLayout layout_;
};

} // namespace

bool showJavaExceptionDialog(const WideString& text) {
    if (text.empty())
        return false;
    JavaExceptionDialog dialog(text);
    // On the Java thread there is normally no active window: the dialog then has no owner.
    const INT_PTR result = dialog.run(GetActiveWindow());
    if (result == IDOK || result == IDCANCEL)
        return result == IDCANCEL;
    // No dialog was shown (-1, or 0 for an unusable owner). It counts as Stop: an application
    // whose main failed must not end with 0 where nobody could be asked, as under a scheduler.
    const DWORD error = GetLastError();
    trace::line({u"exception dialog: could not be shown (result ", decimalText(result), u", error ", decimalText(error),
                 u"): counted as Stop"});
    return true;
}

} // namespace vesk
