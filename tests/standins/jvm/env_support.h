// What every JNIEnv function of the stand-in shares: the checks made before it does anything,
// reading a method's arguments, and the forms its values take in the log.
#pragma once

#include "java_world.h"
#include "standin_log.h"

#include <jni.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// The calling thread, which must not have an exception pending unless the function is one of those
// that JNI allows then.
JavaThread& enter(JNIEnv* env, const wchar_t* function, bool allowedWithPending = false);

// A name or signature the launcher passed, for the log; fatal when it is null.
std::wstring nameText(const char* name, const wchar_t* function);
// A reference in the log, with a string's code units after it: "#12:0041".
std::wstring valueText(jobject reference);

// The class a jclass argument names; fatal for null or anything but a class.
std::shared_ptr<JavaClass> classArgument(jclass reference, const wchar_t* function);
// The object an instance method is called on; fatal unless the method belongs to its class.
std::shared_ptr<Object> receiverOf(jobject reference, const Method& method, const wchar_t* function);

// A call's arguments: read from "..." or a va_list by the method's signature, or copied from the
// jvalue array of an "A" function.
std::vector<jvalue> readArguments(const Method& method, va_list list);
std::vector<jvalue> copyArguments(const Method& method, const jvalue* given);
// The method and its arguments, as fields of a call's line.
void addCall(LogLine& line, const Method& method, const std::vector<jvalue>& arguments);

// The slots each part of the table fills.
void installObjectFunctions(JNINativeInterface_& table); // env_objects.cpp
void installCallFunctions(JNINativeInterface_& table);   // env_calls.cpp

} // namespace standin
