/*
 * Converts between the launcher's UTF-16 text and Java strings through JNI. newJavaString hands
 * the code units to the String(char[]) constructor, so no UTF-8 step can alter them;
 * newStringArray fills a String[] with one such string per entry; textOfJavaString reads a string
 * back through its modified UTF-8 form and decodes it here. Each function returns null or empty at
 * the first failing JNI call and clears no exception it finds pending.
 */
#include "jvm/java_strings.h"

namespace vesk {

jstring newJavaString(JNIEnv* env, const WideString& text) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass)
        return nullptr;
    jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([C)V");
    if (!constructor)
        return nullptr;
    const auto length = static_cast<jsize>(text.size());
    jcharArray characters = env->NewCharArray(length);
    if (!characters)
        return nullptr;
    // A failure here shows only as a pending exception, so the constructor is called only when
    // none is; the array's local reference is dropped either way.
    env->SetCharArrayRegion(characters, 0, length, reinterpret_cast<const jchar*>(text.data()));
    jstring result = nullptr;
    if (!env->ExceptionOccurred())
        result = static_cast<jstring>(env->NewObject(stringClass, constructor, characters));
    env->DeleteLocalRef(characters);
    return result;
}

jobjectArray newStringArray(JNIEnv* env, const StringList& list) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass)
        return nullptr;
    // Elements start null and are set in list order.
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(list.size()), stringClass, nullptr);
    if (!array)
        return nullptr;
    for (std::size_t index = 0; index < list.size(); ++index) {
        jstring element = newJavaString(env, list[index]);
        if (!element)
            return nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(index), element);
        // Each element's local reference is dropped once stored, so a long list does not fill the
        // thread's local reference table.
        env->DeleteLocalRef(element);
    }
    return array;
}

namespace {

// Modified UTF-8 differs from UTF-8 only in how it writes U+0000 and supplementary characters
// (as two three-byte surrogates), so decoding each sequence to one code unit is exact.
WideString fromModifiedUtf8(const char* text) {
    WideString out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) {
        const unsigned char lead = *bytes;
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            bytes += 1;
        } else if ((lead & 0xE0) == 0xC0 && bytes[1]) {
            out += static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[1] & 0x3F));
            bytes += 2;
        } else if ((lead & 0xF0) == 0xE0 && bytes[1] && bytes[2]) {
            out += static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
            bytes += 3;
        } else {
            out += u'\uFFFD';
            bytes += 1;
        }
    }
    return out;
}

} // namespace

WideString textOfJavaString(JNIEnv* env, jstring string) {
    if (!string)
        return {};
    const char* utf = env->GetStringUTFChars(string, nullptr);
    if (!utf)
        return {};
    WideString text = fromModifiedUtf8(utf);
    // The VM's buffer is released only after the text has been copied out of it.
    env->ReleaseStringUTFChars(string, utf);
    return text;
}

} // namespace vesk
