// The JNIEnv functions that run Java code: constructors, method calls in their three forms, and
// the pending exception.

#include "env_support.h"
#include "objects.h"
#include "vm.h"

namespace standin {

namespace {

// --- constructors --------------------------------------------------------------------------

jobject newObject(JNIEnv* env, jclass owner, jmethodID id, const jvalue* given, va_list* list,
                  const wchar_t* function) {
    // Every constructor form ends here. It checks that id is "<init>" of exactly the class passed,
    // reads the arguments as the caller gave them, invokes with no receiver, and logs the call
    // with its result.
    JavaThread& thread = enter(env, function);
    const auto javaClass = classArgument(owner, function);
    const Method& method = world().methodOf(id, function);
    if (method.name != "<init>" || method.owner != &javaClass->info)
        fatal(std::wstring(function) + L": not a constructor of " + logName(javaClass->info.name));
    const std::vector<jvalue> arguments = list ? readArguments(method, *list) : copyArguments(method, given);
    const jobject result = world().invoke(thread, method, nullptr, arguments, function).l;
    LogLine line(L"call", function);
    addCall(line, method, arguments);
    line.add(L"result", valueText(result)).commit();
    return result;
}

jobject JNICALL newObjectV(JNIEnv* env, jclass owner, jmethodID id, va_list list) {
    va_list copy;
    // Where va_list is an array type, a va_list parameter has decayed to a pointer and its address
    // is not a va_list*. The local copy gives newObject a real one, and va_end then balances the
    // va_copy.
    va_copy(copy, list);
    const jobject result = newObject(env, owner, id, nullptr, &copy, L"NewObjectV");
    va_end(copy);
    return result;
}

jobject JNICALL newObjectVariadic(JNIEnv* env, jclass owner, jmethodID id, ...) {
    va_list list;
    va_start(list, id);
    const jobject result = newObject(env, owner, id, nullptr, &list, L"NewObject");
    va_end(list);
    return result;
}

jobject JNICALL newObjectA(JNIEnv* env, jclass owner, jmethodID id, const jvalue* arguments) {
    return newObject(env, owner, id, arguments, nullptr, L"NewObjectA");
}

// --- calls ---------------------------------------------------------------------------------

enum class Receiver { none, object };

// All twelve Call<Type>Method slots reach this function. A static call requires a static method
// and a class as target. An instance call gets its receiver through receiverOf. Both then check
// the return type before invoking.
jvalue call(JNIEnv* env, jobject target, jmethodID id, const jvalue* given, va_list* list, Receiver receiverKind,
            char returnType, const wchar_t* function) {
    JavaThread& thread = enter(env, function);
    const Method& method = world().methodOf(id, function);
    std::shared_ptr<Object> receiver;
    if (receiverKind == Receiver::object) {
        receiver = receiverOf(target, method, function);
    } else {
        if (!method.isStatic)
            fatal(std::wstring(function) + L": " + logName(method.name) + L" is not static");
        classArgument(static_cast<jclass>(target), function);
    }
    // The return descriptor follows ')', so its last character names it: "(I)V" ends in 'V'. An
    // object return such as "()Ljava/lang/String;" ends in ';', which is what 'L' accepts.
    if (method.signature.back() != returnType && !(returnType == 'L' && method.signature.ends_with(";")))
        fatal(std::wstring(function) + L": " + logName(method.name) + L" returns " +
              logName(method.signature.substr(method.signature.find(')') + 1)));
    const std::vector<jvalue> arguments = list ? readArguments(method, *list) : copyArguments(method, given);
    // The result is returned and logged even when the method leaves an exception pending. In that
    // case the thrown field of the line names the exception's class.
    const jvalue result = world().invoke(thread, method, receiver, arguments, function);
    LogLine line(L"call", function);
    if (receiverKind == Receiver::object)
        line.add(L"object", References::name(target));
    addCall(line, method, arguments);
    if (returnType == 'L')
        line.add(L"result", valueText(result.l));
    else if (returnType == 'I')
        line.add(L"result", result.i);
    line.add(L"thrown", thread.pending ? logName(thread.pending->className) : L"none").commit();
    return result;
}

// The function names of one Call<Type>Method family, for the log.
struct CallNames {
    const wchar_t* variadic;
    const wchar_t* list;
    const wchar_t* array;
};

// Each family's names are a template argument, so each CallForms instantiation logs its own JNI
// function names.
constexpr CallNames staticVoid{L"CallStaticVoidMethod", L"CallStaticVoidMethodV", L"CallStaticVoidMethodA"};
constexpr CallNames staticInt{L"CallStaticIntMethod", L"CallStaticIntMethodV", L"CallStaticIntMethodA"};
constexpr CallNames instanceVoid{L"CallVoidMethod", L"CallVoidMethodV", L"CallVoidMethodA"};
constexpr CallNames instanceObject{L"CallObjectMethod", L"CallObjectMethodV", L"CallObjectMethodA"};

// The three forms of a Call<Type>Method family: "...", va_list and jvalue array.
template <char ReturnType, Receiver ReceiverKind, class Result, class Target, const CallNames& Names> struct CallForms {
    // For 'V', Result is void, and if constexpr keeps the value branches out of that
    // instantiation.
    static Result fromValue(const jvalue& value) {
        if constexpr (ReturnType == 'V')
            return;
        else if constexpr (ReturnType == 'I')
            return value.i;
        else
            return value.l;
    }
    // The variadic form starts its own va_list from the arguments after id.
    static Result JNICALL variadic(JNIEnv* env, Target target, jmethodID id, ...) {
        va_list list;
        va_start(list, id);
        const jvalue result = call(env, target, id, nullptr, &list, ReceiverKind, ReturnType, Names.variadic);
        va_end(list);
        return fromValue(result);
    }
    // This copies the list for the same reason as newObjectV, so that call gets the address of a
    // real va_list.
    static Result JNICALL withList(JNIEnv* env, Target target, jmethodID id, va_list list) {
        va_list copy;
        va_copy(copy, list);
        const jvalue result = call(env, target, id, nullptr, &copy, ReceiverKind, ReturnType, Names.list);
        va_end(copy);
        return fromValue(result);
    }
    static Result JNICALL withArray(JNIEnv* env, Target target, jmethodID id, const jvalue* arguments) {
        // copyArguments takes as many jvalues from the array as the signature has parameters.
        return fromValue(call(env, target, id, arguments, nullptr, ReceiverKind, ReturnType, Names.array));
    }
};

using StaticVoid = CallForms<'V', Receiver::none, void, jclass, staticVoid>;
using StaticInt = CallForms<'I', Receiver::none, jint, jclass, staticInt>;
using InstanceVoid = CallForms<'V', Receiver::object, void, jobject, instanceVoid>;
using InstanceObject = CallForms<'L', Receiver::object, jobject, jobject, instanceObject>;

// --- exceptions ----------------------------------------------------------------------------

jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
    // The exception functions pass true because JNI allows them to run while an exception is
    // pending.
    JavaThread& thread = enter(env, L"ExceptionOccurred", true);
    const auto result = static_cast<jthrowable>(references().add(thread.pending));
    LogLine(L"call", L"ExceptionOccurred").add(L"result", References::name(result)).commit();
    return result;
}

void JNICALL exceptionDescribe(JNIEnv* env) {
    JavaThread& thread = enter(env, L"ExceptionDescribe", true);
    // The name is taken before describe runs, so the log records what was pending on entry.
    const std::wstring pending = thread.pending ? logName(thread.pending->className) : L"none";
    world().describe(thread);
    LogLine(L"call", L"ExceptionDescribe").add(L"pending", pending).commit();
}

void JNICALL exceptionClear(JNIEnv* env) {
    JavaThread& thread = enter(env, L"ExceptionClear", true);
    const std::wstring pending = thread.pending ? logName(thread.pending->className) : L"none";
    // Once this is cleared, enter no longer refuses this thread's later calls.
    thread.pending.reset();
    LogLine(L"call", L"ExceptionClear").add(L"pending", pending).commit();
}

jboolean JNICALL exceptionCheck(JNIEnv* env) {
    JavaThread& thread = enter(env, L"ExceptionCheck", true);
    const bool pending = thread.pending != nullptr;
    LogLine(L"call", L"ExceptionCheck").add(L"result", pending ? 1 : 0).commit();
    return pending ? JNI_TRUE : JNI_FALSE;
}

} // namespace

// Points the constructor, call and exception slots of the table at this file's functions. Other
// slots are left as they were.
void installCallFunctions(JNINativeInterface_& table) {
    table.NewObject = newObjectVariadic;
    table.NewObjectV = newObjectV;
    table.NewObjectA = newObjectA;
    table.CallStaticVoidMethod = StaticVoid::variadic;
    table.CallStaticVoidMethodV = StaticVoid::withList;
    table.CallStaticVoidMethodA = StaticVoid::withArray;
    table.CallStaticIntMethod = StaticInt::variadic;
    table.CallStaticIntMethodV = StaticInt::withList;
    table.CallStaticIntMethodA = StaticInt::withArray;
    table.CallVoidMethod = InstanceVoid::variadic;
    table.CallVoidMethodV = InstanceVoid::withList;
    table.CallVoidMethodA = InstanceVoid::withArray;
    table.CallObjectMethod = InstanceObject::variadic;
    table.CallObjectMethodV = InstanceObject::withList;
    table.CallObjectMethodA = InstanceObject::withArray;
    table.ExceptionOccurred = exceptionOccurred;
    table.ExceptionDescribe = exceptionDescribe;
    table.ExceptionClear = exceptionClear;
    table.ExceptionCheck = exceptionCheck;
}

} // namespace standin
