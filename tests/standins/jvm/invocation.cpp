// A stand-in for a Java runtime's JVM library, for the Windows suites: the exported invocation
// functions and the JavaVM function table.
//
// Loading it appends a "load" record to the log named by VESK_STANDIN_LOG: the library's own
// path, the loading thread and what the launcher prepared for the VM by then (the runtime
// variables, the search path and the current directory). With VESK_STANDIN_EXIT_AT_LOAD set to a
// number, the process ends with that exit code right after the load record is written: a suite
// that asks only which library the launcher chose, and what it prepared for it, need not wait for
// the rest of the launch.
//
// JNI_GetDefaultJavaVMInitArgs answers a JNI 1.1 record as HotSpot does, with the stack size in
// VESK_STANDIN_JAVA_STACK_SIZE (bytes; 1 MiB when unset). JNI_CreateJavaVM logs the moment of its
// call and of the process's creation, its options, the creating thread's stack reservation and the
// memory figures the process sees, then creates the VM that the "-Dstandin.*" options script
// (scenario.h); without them it refuses with JNI_ERR.
//
// Built with VESK_STANDIN_WITHOUT_DEFAULT_ARGS, the library lacks JNI_GetDefaultJavaVMInitArgs,
// like a library of something other than a complete runtime.

#define _JNI_IMPLEMENTATION_ // the invocation functions are exported here, not imported
#include <jni.h>

#include "java_text.h"
#include "standin_log.h"
#include "vm.h"

#include <windows.h>

#include <cstddef>
#include <cwchar>

namespace {

using standin::LogLine;
using standin::LogRecord;

// The JNI 1.1 default arguments record, which current jni.h files no longer declare.
struct Jdk11InitArgs {
    jint version;
    char** properties;
    jint checkSource;
    jint nativeStackSize;
    jint javaStackSize;
    jint minHeapSize;
    jint maxHeapSize;
    jint verifyMode;
    char* classpath;
    void* vfprintfHook;
    void* exitHook;
    void* abortHook;
    jint enableClassGC;
    jint enableVerboseGC;
    jint disableAsyncGC;
    jint verbose;
    jboolean debugging;
    jint debugPort;
};
static_assert(sizeof(void*) != 4 || offsetof(Jdk11InitArgs, javaStackSize) == 16, "the historic 32-bit layout");

constexpr jint defaultJavaStackSize = 1048576;

void reportLoad(HMODULE self) {
    LogRecord record(L"load");
    record.add(L"module", standin::modulePath(self));
    record.add(L"pid", GetCurrentProcessId());
    record.add(L"thread", GetCurrentThreadId());
    record.addVariable(L"VESK_JVM_HOME");
    record.addVariable(L"VESK_JVM_PATH");
    record.addVariable(L"Path");
    record.add(L"cwd", standin::currentDirectory());
    record.commit();
    if (const auto code = standin::environmentVariable(L"VESK_STANDIN_EXIT_AT_LOAD"); code && !code->empty())
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(std::wcstoul(code->c_str(), nullptr, 10)));
}

unsigned long long fileTimeTicks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Now and the moment this process was created, in the system clock's 100 ns ticks: the span between
// them is what the Wine startup benchmark measures (bench/wine_startup.py). The precise clock where
// the system has one; Wine's plain one is as precise, Windows' moves in steps of milliseconds.
void addProcessAge(LogRecord& record) {
    using PreciseTimeFunction = void(WINAPI*)(FILETIME*);
    FILETIME now{};
    const auto precise = reinterpret_cast<PreciseTimeFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    if (precise)
        precise(&now);
    else
        GetSystemTimeAsFileTime(&now);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return;
    record.add(L"called_at", fileTimeTicks(now));
    record.add(L"process_created_at", fileTimeTicks(created));
}

// The calling thread's stack reservation: every region of the one allocation that holds this
// frame (its guard page and committed top included).
unsigned long long stackReservation() {
    volatile int local = 0;
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(const_cast<int*>(&local), &region, sizeof region);
    void* const allocation = region.AllocationBase;
    unsigned long long size = 0;
    auto* address = static_cast<char*>(allocation);
    while (VirtualQuery(address, &region, sizeof region) == sizeof region && region.AllocationBase == allocation) {
        size += region.RegionSize;
        address += region.RegionSize;
    }
    return size;
}

void checkVm(JavaVM* vm, const wchar_t* function) {
    if (vm != standin::vm().javaVM())
        standin::fatal(std::wstring(function) + L": not the JavaVM this library created");
}

LogLine& threadLine(LogLine& line) { return line.add(L"thread", static_cast<long long>(GetCurrentThreadId())); }

// --- the JavaVM function table -----------------------------------------------------------------

jint JNICALL destroyJavaVM(JavaVM* vm) {
    checkVm(vm, L"DestroyJavaVM");
    const jint result = standin::vm().destroy();
    LogLine line(L"call", L"DestroyJavaVM");
    threadLine(line)
        .add(L"result", result)
        .add(L"unreleased_utf", static_cast<long long>(standin::unreleasedUtfChars()))
        .commit();
    return result;
}

jint attach(JavaVM* vm, void** env, void* arguments, bool daemon) {
    const wchar_t* function = daemon ? L"AttachCurrentThreadAsDaemon" : L"AttachCurrentThread";
    checkVm(vm, function);
    std::wstring name;
    const jint result = standin::vm().attach(env, static_cast<const JavaVMAttachArgs*>(arguments), daemon, name);
    LogLine line(L"call", function);
    threadLine(line).add(L"name", name).add(L"result", result).commit();
    return result;
}

jint JNICALL attachCurrentThread(JavaVM* vm, void** env, void* arguments) { return attach(vm, env, arguments, false); }

jint JNICALL attachCurrentThreadAsDaemon(JavaVM* vm, void** env, void* arguments) {
    return attach(vm, env, arguments, true);
}

jint JNICALL detachCurrentThread(JavaVM* vm) {
    checkVm(vm, L"DetachCurrentThread");
    const jint result = standin::vm().detach();
    LogLine line(L"call", L"DetachCurrentThread");
    threadLine(line).add(L"result", result).commit();
    return result;
}

jint JNICALL getEnv(JavaVM* vm, void** env, jint version) {
    checkVm(vm, L"GetEnv");
    const jint result = standin::vm().getEnv(env, version);
    LogLine line(L"call", L"GetEnv");
    threadLine(line).add(L"version", version).add(L"result", result).commit();
    return result;
}

} // namespace

const JNIInvokeInterface_& standin::invokeInterface() {
    static const JNIInvokeInterface_ table{nullptr,
                                           nullptr,
                                           nullptr,
                                           destroyJavaVM,
                                           attachCurrentThread,
                                           detachCurrentThread,
                                           getEnv,
                                           attachCurrentThreadAsDaemon};
    return table;
}

// --- the exported invocation functions ----------------------------------------------------------

extern "C" {

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args) {
    LogRecord record(L"JNI_CreateJavaVM");
    addProcessAge(record); // first, before anything of this call's own
    const auto* arguments = static_cast<const JavaVMInitArgs*>(args);
    if (arguments) {
        record.add(L"version", static_cast<unsigned long long>(arguments->version));
        record.add(L"nOptions", static_cast<unsigned long long>(arguments->nOptions));
        for (jint i = 0; i < arguments->nOptions; ++i)
            record.add(L"option", standin::fromAnsi(arguments->options[i].optionString));
        record.add(L"ignoreUnrecognized", arguments->ignoreUnrecognized ? 1ULL : 0ULL);
    }
    record.add(L"thread", GetCurrentThreadId());
    record.add(L"stack_reserve", stackReservation());
    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    record.add(L"total_phys", static_cast<unsigned long long>(memory.dwTotalPhys));
    record.add(L"avail_virtual", static_cast<unsigned long long>(memory.dwAvailVirtual));
    MEMORYSTATUSEX full{};
    full.dwLength = sizeof full;
    GlobalMemoryStatusEx(&full);
    record.add(L"total_phys_full", full.ullTotalPhys);
    record.add(L"avail_virtual_full", full.ullAvailVirtual);
    return standin::vm().create(arguments, vm, env, record);
}

#ifndef VESK_STANDIN_WITHOUT_DEFAULT_ARGS
JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
    LogRecord record(L"JNI_GetDefaultJavaVMInitArgs");
    auto* defaults = static_cast<Jdk11InitArgs*>(args);
    // As HotSpot: a 1.1 request is not supported (JNI_ERR), yet its record gets the thread stack
    // size and the version the VM does support.
    jint result = JNI_ERR;
    if (defaults) {
        record.add(L"version", static_cast<unsigned long long>(defaults->version));
        if (standin::isSupportedVersion(defaults->version))
            result = JNI_OK;
        if (defaults->version == JNI_VERSION_1_1) {
            const auto configured = standin::environmentVariable(L"VESK_STANDIN_JAVA_STACK_SIZE");
            defaults->version = JNI_VERSION_1_2;
            defaults->javaStackSize = configured && !configured->empty()
                                          ? static_cast<jint>(std::wcstol(configured->c_str(), nullptr, 10))
                                          : defaultJavaStackSize;
            record.add(L"javaStackSize", std::to_wstring(defaults->javaStackSize));
        }
    }
    record.add(L"result", std::to_wstring(result));
    record.commit();
    return result;
}
#endif

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize capacity, jsize* count) {
    const bool created = standin::vm().created();
    if (vms && capacity > 0)
        vms[0] = created ? standin::vm().javaVM() : nullptr;
    if (count)
        *count = created ? 1 : 0;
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
