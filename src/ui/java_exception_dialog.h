// The dialog that shows an uncaught Java exception and asks whether to stop the application.
#pragma once

#include "core/text.h"

namespace vesk {

// True when the application is to be stopped, as it is when the dialog cannot be shown (the
// failure goes to the decision trace). An empty text shows nothing and gives false. Runs modally
// on the calling thread.
bool showJavaExceptionDialog(const WideString& text);

} // namespace vesk
