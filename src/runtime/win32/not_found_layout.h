// The runtime-not-found dialog made as large as its texts need. Windows only.
#pragma once

#include <windows.h>

namespace vesk {

// Measures the link's address and the message with the dialog's font and grows what is too
// small: the link widens to its address, the message takes the lines it needs, and the dialog
// grows by as much (never beyond the work area), the controls beside and below following. Called
// during WM_INITDIALOG once both texts are set, before the link is attached and the dialog centred.
void fitNotFoundDialogToTexts(HWND dialog);

} // namespace vesk
