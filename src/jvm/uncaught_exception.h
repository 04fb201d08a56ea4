// An exception that leaves main: printed, and with "Failure Check" shown to the user.
#pragma once

#include "core/text.h"

#include <jni.h>

namespace vesk {

struct LaunchContext;

// Returns when the application may go on (always, unless the user stops it).
void handleUncaughtException(LaunchContext& context, jthrowable thrown);

// What printStackTrace prints for the throwable; empty when any step fails.
WideString stackTraceText(LaunchContext& context, JNIEnv* env, jthrowable thrown);

// Ends the application through System.exit(-1), running its shutdown hooks.
void exitOnStop(LaunchContext& context);

} // namespace vesk
