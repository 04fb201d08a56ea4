// The text forms the stand-in meets: the launcher's ANSI options, Java strings as UTF-16 code
// units, the modified UTF-8 of JNI names and of GetStringUTFChars, the UTF-8 that Java prints, and
// the hex that the log and the scenario options carry so that no code unit is lost on the way.
#pragma once

#include <optional>
#include <string>

namespace standin {

// A Java string: its UTF-16 code units, exactly as given (unpaired surrogates included).
using JavaText = std::u16string;

std::wstring fromAnsi(const char* text);
std::wstring wide(const JavaText& text);
JavaText javaText(const std::wstring& text);

// Encoded as Java's UTF-8 charset encodes text (the bytes that print streams write).
std::string utf8(const JavaText& text);
JavaText fromUtf8(const std::string& bytes);

// JNI's modified UTF-8: U+0000 as two bytes, every surrogate as three bytes of its own.
std::string modifiedUtf8(const JavaText& text);
JavaText fromModifiedUtf8(const std::string& bytes);
// A JNI name (class, method, signature) in modified UTF-8, as the log shows it.
std::wstring logName(const std::string& name);

// Four hex digits per code unit, big-endian, no separators: "0416" for "Ж".
std::wstring hexUnits(const JavaText& text);
std::optional<JavaText> fromHexUnits(const std::string& hex);
std::wstring hexBytes(const std::string& bytes);

} // namespace standin
