// The thread's locale: character classification, case-insensitive comparison, ANSI text.
#pragma once

#include "core/text.h"

#include <string>

namespace vesk::platform {

// Makes the system default locale the calling thread's locale.
void useSystemDefaultLocale();

// True for what the system's character classification marks as space.
bool isSpaceCharacter(char16_t c);

// The text without what the system classifies as space at either end.
inline WideString trimmedOfSpace(WideView text) { return WideString(trimmedOf(text, isSpaceCharacter)); }

// Whole-text comparison without regard to case, by the user's locale: <0, 0 or >0.
int compareNoCase(const WideString& a, const WideString& b);

// Text in the ANSI code page of the calling thread's locale, without terminator.
std::string toAnsi(const WideString& text);

// ANSI text of the calling thread's locale back as UTF-16.
WideString fromAnsi(const std::string& text);

} // namespace vesk::platform
