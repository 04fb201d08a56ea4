#include "env_support.h"

#include "vm.h"

namespace standin {

JavaThread& enter(JNIEnv* env, const wchar_t* function, bool allowedWithPending) {
    JavaThread& thread = vm().thread(env, function);
    if (thread.pending && !allowedWithPending)
        fatal(std::wstring(function) + L" called while " + logName(thread.pending->className) + L" is pending");
    return thread;
}

std::wstring nameText(const char* name, const wchar_t* function) {
    if (!name)
        fatal(std::wstring(function) + L": null name or signature");
    return logName(name);
}

std::wstring valueText(jobject reference) {
    std::wstring text = References::name(reference);
    // Strings add their UTF-16 code units in hex after the reference name. Other objects and null
    // show the name alone.
    if (reference)
        if (const auto string = std::dynamic_pointer_cast<JavaString>(references().find(reference, L"log")))
            text += L":" + hexUnits(string->text);
    return text;
}

std::shared_ptr<JavaClass> classArgument(jclass reference, const wchar_t* function) {
    const auto javaClass = objectAs<JavaClass>(reference, Kind::javaClass, function);
    if (!javaClass)
        fatal(std::wstring(function) + L": null class");
    return javaClass;
}

std::shared_ptr<Object> receiverOf(jobject reference, const Method& method, const wchar_t* function) {
    const auto receiver = references().find(reference, function);
    if (!receiver)
        fatal(std::wstring(function) + L": null object");
    if (method.isStatic || method.name == "<init>")
        fatal(std::wstring(function) + L": " + logName(method.name) + L" is not an instance method");
    // The classes are compared by address, so the receiver's class must be the method's owner
    // itself.
    if (&world().classOf(*receiver) != method.owner)
        fatal(std::wstring(function) + L": a method of " + logName(method.owner->name) + L" called on a " +
              logName(receiver->className));
    return receiver;
}

std::vector<jvalue> readArguments(const Method& method, va_list list) {
    std::vector<jvalue> values;
    for (const char type : parameterTypes(method.signature)) {
        jvalue value{};
        switch (type) {
        case 'L':
            value.l = va_arg(list, jobject);
            break;
        case 'J':
            value.j = va_arg(list, jlong);
            break;
        case 'F':
            // A float passed through "..." is promoted to double, so it is read as a double and
            // narrowed. Z, B, C and S are likewise promoted to int.
            value.f = static_cast<jfloat>(va_arg(list, jdouble));
            break;
        case 'D':
            value.d = va_arg(list, jdouble);
            break;
        default: // Z B C S I travel as int
            value.i = va_arg(list, jint);
        }
        values.push_back(value);
    }
    return values;
}

std::vector<jvalue> copyArguments(const Method& method, const jvalue* given) {
    const std::size_t count = parameterTypes(method.signature).size();
    // For a method without parameters a null array is accepted and the vector comes out empty.
    if (count && !given)
        fatal(L"a call of " + logName(method.name) + L" without its argument array");
    return std::vector<jvalue>(given, given + count);
}

void addCall(LogLine& line, const Method& method, const std::vector<jvalue>& arguments) {
    line.add(L"class", logName(method.owner->name))
        .add(L"method", logName(method.name))
        .add(L"sig", logName(method.signature));
    const std::string types = parameterTypes(method.signature);
    // Only 'L' arguments go through valueText. Every other argument logs the jvalue's i member.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line.add(L"arg", types[i] == 'L' ? valueText(arguments[i].l) : std::to_wstring(arguments[i].i));
}

} // namespace standin
