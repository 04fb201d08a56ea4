// Java strings and string arrays made from the launcher's UTF-16 text.
#pragma once

#include "core/text.h"

#include <jni.h>

namespace vesk {

// A new java.lang.String holding exactly the text's UTF-16 code units; null on failure.
jstring newJavaString(JNIEnv* env, const WideString& text);

// A new String[] with one element per entry; null on failure. An empty list gives length 0.
jobjectArray newStringArray(JNIEnv* env, const StringList& list);

// The characters of a Java string, through its modified UTF-8 form; empty for null.
WideString textOfJavaString(JNIEnv* env, jstring string);

} // namespace vesk
