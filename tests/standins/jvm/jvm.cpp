// A stand-in for a Java runtime's JVM library, for the Windows suites.
//
// Loading it appends a "load" record to the log named by VESK_STANDIN_LOG: the library's own
// path and what the launcher prepared for the VM by then (the runtime variables, the search path
// and the current directory). The invocation interface answers as a runtime that cannot create a
// VM: each call is logged, and creation fails with JNI_ERR.
//
// With VESK_STANDIN_EXIT_AT_LOAD set to a number, the process ends with that exit code right
// after the load record is written: a suite that asks only which library the launcher chose, and
// what it prepared for it, need not wait for the rest of the launch.
//
// Built with VESK_STANDIN_WITHOUT_DEFAULT_ARGS, the library lacks JNI_GetDefaultJavaVMInitArgs,
// like a library of something other than a complete runtime.

#define _JNI_IMPLEMENTATION_ // the invocation functions are exported here, not imported
#include <jni.h>

#include "standin_log.h"

#include <windows.h>

#include <cwchar>

namespace {

void reportLoad(HMODULE self) {
    standin::LogRecord record(L"load");
    record.add(L"module", standin::modulePath(self));
    record.add(L"pid", GetCurrentProcessId());
    record.addVariable(L"VESK_JVM_HOME");
    record.addVariable(L"VESK_JVM_PATH");
    record.addVariable(L"Path");
    record.add(L"cwd", standin::currentDirectory());
    record.commit();
    if (const auto code = standin::environmentVariable(L"VESK_STANDIN_EXIT_AT_LOAD"); code && !code->empty())
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(std::wcstoul(code->c_str(), nullptr, 10)));
}

std::wstring fromAnsi(const char* text) {
    if (!text)
        return L"(null)";
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring result(size > 0 ? static_cast<std::size_t>(size) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), size);
    result.resize(result.size() - 1);
    return result;
}

} // namespace

// --- the invocation interface -------------------------------------------------------------------

extern "C" {

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args) {
    standin::LogRecord record(L"JNI_CreateJavaVM");
    if (const auto* initArgs = static_cast<const JavaVMInitArgs*>(args)) {
        record.add(L"version", static_cast<unsigned long long>(initArgs->version));
        record.add(L"nOptions", static_cast<unsigned long long>(initArgs->nOptions));
        for (jint i = 0; i < initArgs->nOptions; ++i)
            record.add(L"option", fromAnsi(initArgs->options[i].optionString));
    }
    record.commit();
    if (vm)
        *vm = nullptr;
    if (env)
        *env = nullptr;
    return JNI_ERR;
}

#ifndef VESK_STANDIN_WITHOUT_DEFAULT_ARGS
JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
    standin::LogRecord record(L"JNI_GetDefaultJavaVMInitArgs");
    record.commit();
    if (auto* initArgs = static_cast<JavaVMInitArgs*>(args)) {
        initArgs->nOptions = 0;
        initArgs->options = nullptr;
    }
    return JNI_OK;
}
#endif

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize capacity, jsize* count) {
    if (vms && capacity > 0)
        vms[0] = nullptr;
    if (count)
        *count = 0;
    return JNI_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        reportLoad(instance);
    }
    return TRUE;
}

} // extern "C"
