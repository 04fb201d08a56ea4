// The JNIEnv functions of classes, methods, arrays, local references and strings.

#include "env_support.h"
#include "objects.h"
#include "vm.h"

#include <cstring>
#include <map>

namespace standin {

namespace {

// --- classes and methods -------------------------------------------------------------------

jclass JNICALL findClass(JNIEnv* env, const char* name) {
    // Looks the class up by its internal name. When the class is missing, the thread gets a
    // pending NoClassDefFoundError and the caller gets null. The error's text names the class with
    // slashes and its cause with dots: "a/B", then "a.B".
    JavaThread& thread = enter(env, L"FindClass");
    const std::wstring shown = nameText(name, L"FindClass");
    jclass result = nullptr;
    std::wstring source;
    if (const ClassInfo* info = world().findClass(name)) {
        // The class object is handed out as a new local reference. The source, if any is recorded,
        // goes to the log line.
        result = static_cast<jclass>(references().add(info->object));
        source = info->source;
    } else {
        JavaText dotted = fromModifiedUtf8(name);
        for (char16_t& c : dotted)
            if (c == u'/')
                c = u'.';
        world().raise(thread, "java/lang/NoClassDefFoundError",
                      u"java.lang.NoClassDefFoundError: " + fromModifiedUtf8(name) +
                          u"\nCaused by: java.lang.ClassNotFoundException: " + dotted + u"\n");
    }
    LogLine line(L"call", L"FindClass");
    line.add(L"name", shown).add(L"result", References::name(result));
    if (!source.empty())
        line.add(L"source", source);
    line.commit();
    return result;
}

// Static and instance lookups share this function. On a miss it raises NoSuchMethodError with text
// such as "static La/B;.run()V" and returns null. The log line is still written.
jmethodID lookUpMethod(JNIEnv* env, jclass owner, const char* name, const char* signature, bool isStatic,
                       const wchar_t* function) {
    JavaThread& thread = enter(env, function);
    const auto javaClass = classArgument(owner, function);
    const std::wstring shownName = nameText(name, function);
    const std::wstring shownSignature = nameText(signature, function);
    const Method* method = world().findMethod(javaClass->info, name, signature, isStatic);
    if (!method) {
        const JavaText text = javaText((isStatic ? L"static L" : L"L") + logName(javaClass->info.name) + L";." +
                                       shownName + shownSignature);
        world().raise(thread, "java/lang/NoSuchMethodError", u"java.lang.NoSuchMethodError: " + text + u"\n");
    }
    LogLine(L"call", function)
        .add(L"class", logName(javaClass->info.name))
        .add(L"name", shownName)
        .add(L"sig", shownSignature)
        .add(L"result", method ? L"found" : L"null")
        .commit();
    // The jmethodID is the Method's address, and the call functions turn it back through
    // world().methodOf.
    return reinterpret_cast<jmethodID>(const_cast<Method*>(method));
}

jmethodID JNICALL getMethodID(JNIEnv* env, jclass owner, const char* name, const char* signature) {
    return lookUpMethod(env, owner, name, signature, false, L"GetMethodID");
}

jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass owner, const char* name, const char* signature) {
    return lookUpMethod(env, owner, name, signature, true, L"GetStaticMethodID");
}

jclass JNICALL getObjectClass(JNIEnv* env, jobject object) {
    enter(env, L"GetObjectClass");
    const auto found = references().find(object, L"GetObjectClass");
    // A null object is fatal here rather than a Java exception.
    if (!found)
        fatal(L"GetObjectClass: null object");
    const ClassInfo& info = world().classOf(*found);
    const auto result = static_cast<jclass>(references().add(info.object));
    LogLine(L"call", L"GetObjectClass")
        .add(L"object", References::name(object))
        .add(L"class", logName(info.name))
        .add(L"result", References::name(result))
        .commit();
    return result;
}

// Only sets the exception on the thread. The caller still finishes, writes its log line and
// returns normally.
void raiseOutOfBounds(JavaThread& thread, const std::wstring& message) {
    world().raise(thread, "java/lang/ArrayIndexOutOfBoundsException",
                  u"java.lang.ArrayIndexOutOfBoundsException: " + javaText(message) + u"\n");
}

jcharArray JNICALL newCharArray(JNIEnv* env, jsize length) {
    JavaThread& thread = enter(env, L"NewCharArray");
    jcharArray result = nullptr;
    // A negative length raises NegativeArraySizeException with the length as its message and
    // returns null. A length of zero gives an empty array.
    if (length < 0)
        world().raise(thread, "java/lang/NegativeArraySizeException",
                      u"java.lang.NegativeArraySizeException: " + javaText(std::to_wstring(length)) + u"\n");
    else
        result =
            static_cast<jcharArray>(references().add(std::make_shared<CharArray>(static_cast<std::size_t>(length))));
    LogLine(L"call", L"NewCharArray").add(L"length", length).add(L"result", References::name(result)).commit();
    return result;
}

void JNICALL setCharArrayRegion(JNIEnv* env, jcharArray array, jsize start, jsize length, const jchar* buffer) {
    JavaThread& thread = enter(env, L"SetCharArrayRegion");
    const auto chars = objectAs<CharArray>(array, Kind::charArray, L"SetCharArrayRegion");
    if (!chars)
        fatal(L"SetCharArrayRegion: null array");
    // The sum is widened to long long so that start + length cannot overflow. Start 2 and length 3
    // on a 4-char array give 5 > 4, which raises "Array region 2..5 out of bounds for length 4".
    const auto size = static_cast<long long>(chars->chars.size());
    JavaText copied;
    if (start < 0 || length < 0 || static_cast<long long>(start) + length > size) {
        raiseOutOfBounds(thread, L"Array region " + std::to_wstring(start) + L".." +
                                     std::to_wstring(static_cast<long long>(start) + length) +
                                     L" out of bounds for length " + std::to_wstring(size));
    } else if (length > 0) {
        // buffer is read only when there is something to copy, so a null buffer with length 0 is
        // accepted.
        if (!buffer)
            fatal(L"SetCharArrayRegion: null buffer");
        copied.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
        // The bounds check keeps the range inside the array, so replace overwrites characters and
        // never changes the array's length.
        chars->chars.replace(static_cast<std::size_t>(start), copied.size(), copied);
    }
    LogLine(L"call", L"SetCharArrayRegion")
        .add(L"array", References::name(array))
        .add(L"start", start)
        .add(L"length", length)
        .add(L"text", hexUnits(copied))
        .commit();
}

jobjectArray JNICALL newObjectArray(JNIEnv* env, jsize length, jclass elementClass, jobject initial) {
    JavaThread& thread = enter(env, L"NewObjectArray");
    const auto javaClass = classArgument(elementClass, L"NewObjectArray");
    const auto initialObject = references().find(initial, L"NewObjectArray");
    jobjectArray result = nullptr;
    // As with char arrays, a negative length leaves the result null after raising.
    if (length < 0)
        world().raise(thread, "java/lang/NegativeArraySizeException",
                      u"java.lang.NegativeArraySizeException: " + javaText(std::to_wstring(length)) + u"\n");
    else
        result = static_cast<jobjectArray>(references().add(
            std::make_shared<ObjectArray>(javaClass->info.name, static_cast<std::size_t>(length), initialObject)));
    LogLine(L"call", L"NewObjectArray")
        .add(L"length", length)
        .add(L"class", logName(javaClass->info.name))
        .add(L"initial", References::name(initial))
        .add(L"result", References::name(result))
        .commit();
    return result;
}

void JNICALL setObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject value) {
    JavaThread& thread = enter(env, L"SetObjectArrayElement");
    const auto elements = objectAs<ObjectArray>(array, Kind::objectArray, L"SetObjectArrayElement");
    if (!elements)
        fatal(L"SetObjectArrayElement: null array");
    const auto object = references().find(value, L"SetObjectArrayElement");
    const auto size = static_cast<jsize>(elements->elements.size());
    // Bounds are checked first and the store check second. Only an array of java/lang/String
    // refuses a non-string, with an ArrayStoreException naming the value's class. A null value in
    // range is always stored.
    if (index < 0 || index >= size) {
        raiseOutOfBounds(thread,
                         L"Index " + std::to_wstring(index) + L" out of bounds for length " + std::to_wstring(size));
    } else if (object && elements->elementClass == "java/lang/String" && object->kind != Kind::string) {
        world().raise(thread, "java/lang/ArrayStoreException",
                      u"java.lang.ArrayStoreException: " + fromModifiedUtf8(object->className) + u"\n");
    } else {
        elements->elements[static_cast<std::size_t>(index)] = object;
    }
    LogLine(L"call", L"SetObjectArrayElement")
        .add(L"array", References::name(array))
        .add(L"index", index)
        .add(L"value", valueText(value))
        .commit();
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject reference) {
    // JNI also allows DeleteLocalRef with an exception pending, so it passes true.
    enter(env, L"DeleteLocalRef", true);
    references().remove(reference, L"DeleteLocalRef");
    LogLine(L"call", L"DeleteLocalRef").add(L"ref", References::name(reference)).commit();
}

// --- strings -------------------------------------------------------------------------------

struct UtfChars {
    // The bytes given to the caller. They stay owned here until released.
    std::unique_ptr<char[]> bytes;
    // The string the bytes came from, compared on release.
    std::shared_ptr<Object> string;
};

Mutex utfMutex;
// Every thread's get and release calls share this map, hence the mutex.
std::map<const char*, UtfChars> utfChars; // handed out by GetStringUTFChars, not yet released

const char* JNICALL getStringUTFChars(JNIEnv* env, jstring string, jboolean* isCopy) {
    enter(env, L"GetStringUTFChars");
    const auto text = objectAs<JavaString>(string, Kind::string, L"GetStringUTFChars");
    if (!text)
        fatal(L"GetStringUTFChars: null string");
    const std::string encoded = modifiedUtf8(text->text);
    // Each call makes a fresh terminated copy keyed by its address. Two gets of one string make
    // two entries, and each entry needs its own release.
    auto bytes = std::make_unique<char[]>(encoded.size() + 1);
    std::memcpy(bytes.get(), encoded.c_str(), encoded.size() + 1);
    const char* result = bytes.get();
    {
        const Guard lock(utfMutex);
        utfChars.emplace(result, UtfChars{std::move(bytes), text});
    }
    // The result is always a copy, and every copy must be released.
    if (isCopy)
        *isCopy = JNI_TRUE;
    LogLine(L"call", L"GetStringUTFChars")
        .add(L"string", References::name(string))
        .add(L"text", hexUnits(text->text))
        .add(L"utf", hexBytes(encoded))
        .commit();
    return result;
}

void JNICALL releaseStringUTFChars(JNIEnv* env, jstring string, const char* chars) {
    enter(env, L"ReleaseStringUTFChars", true);
    // A release must name the pointer that was handed out and the same string object it came from.
    const auto text = references().find(string, L"ReleaseStringUTFChars");
    {
        const Guard lock(utfMutex);
        const auto found = utfChars.find(chars);
        // The entry is erased below, so a second release of the same pointer ends here as fatal.
        if (found == utfChars.end())
            fatal(L"ReleaseStringUTFChars: characters that GetStringUTFChars did not hand out (or released before)");
        if (found->second.string != text)
            fatal(L"ReleaseStringUTFChars: the characters of another string");
        utfChars.erase(found);
    }
    LogLine(L"call", L"ReleaseStringUTFChars").add(L"string", References::name(string)).commit();
}

} // namespace

void installObjectFunctions(JNINativeInterface_& table) {
    table.FindClass = findClass;
    table.GetMethodID = getMethodID;
    table.GetStaticMethodID = getStaticMethodID;
    table.GetObjectClass = getObjectClass;
    table.NewCharArray = newCharArray;
    table.SetCharArrayRegion = setCharArrayRegion;
    table.NewObjectArray = newObjectArray;
    table.SetObjectArrayElement = setObjectArrayElement;
    table.DeleteLocalRef = deleteLocalRef;
    table.GetStringUTFChars = getStringUTFChars;
    table.ReleaseStringUTFChars = releaseStringUTFChars;
}

// The number of GetStringUTFChars results still awaiting release.
std::size_t unreleasedUtfChars() {
    const Guard lock(utfMutex);
    return utfChars.size();
}

} // namespace standin
