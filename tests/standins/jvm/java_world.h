// The Java side of the scripted world: the classes that exist (the JDK's few built in, the
// application's found along the class path), the methods the launcher may look
// up, what calling them does, the pending exceptions of the VM's threads, System.out and
// System.err, and the end of the process through System.exit.
#pragma once

#include "class_path.h"
#include "objects.h"
#include "scenario.h"

#include <jni.h>
#include <windows.h>

#include "lock.h"
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// A thread attached to the VM, as Java sees it.
struct JavaThread {
    DWORD id = 0;
    std::wstring name; // "main" for the thread that created the VM
    std::shared_ptr<Throwable> pending;
};

enum class Behaviour {
    newString,          // String(char[])
    openFileStream,     // FileOutputStream(String)
    newPrintStream,     // PrintStream(OutputStream)
    newByteStream,      // ByteArrayOutputStream()
    byteStreamToString, // ByteArrayOutputStream.toString()
    printStackTrace,    // Throwable.printStackTrace(PrintStream)
    setOut,             // System.setOut(PrintStream)
    setErr,             // System.setErr(PrintStream)
    exit,               // System.exit(int)
    main,               // the application's main(String[])
    secondaryMain,      // secondaryMain(String[]), void or int
};

struct ClassInfo;

struct Method {
    const ClassInfo* owner;
    std::string name;
    std::string signature;
    bool isStatic;
    Behaviour behaviour;
};

struct ClassInfo {
    std::string name;
    std::wstring source; // the class path entry it was loaded from; empty for the JDK's
    bool throwable = false;
    std::deque<Method> methods; // a jmethodID is the address of one of these
    std::shared_ptr<JavaClass> object;
};

using ExitHook = void(JNICALL*)(jint);
using AbortHook = void(JNICALL*)();
// The "vfprintf" hook: HotSpot writes all it prints itself through it, with the FILE of its own
// C runtime's stream as the first argument.
using OutputHook = jint(JNICALL*)(FILE*, const char*, va_list);

enum class VmStream { output, error };

// Writes bytes as HotSpot writes its own lines: through the output hook when one is given, naming
// this library's C runtime's stdout or stderr; on the process's standard handle otherwise.
void printAsVm(OutputHook hook, VmStream stream, const std::string& bytes);

class JavaWorld {
  public:
    // The JDK's classes, the application's class path, and System.out and System.err over the
    // process's standard output and error as they are now.
    void start(const Scenario& scenario, ClassPath classPath, ExitHook exitHook, OutputHook outputHook);
    const Scenario& scenario() const { return scenario_; }

    // A class known already or found on the class path (loaded then, with the entry points the
    // scenario gives it); null when none exists, and the caller raises NoClassDefFoundError.
    const ClassInfo* findClass(const std::string& name);
    const ClassInfo& classOf(const Object& object);
    // Null when the class has no such method of that kind; the caller raises NoSuchMethodError.
    const Method* findMethod(const ClassInfo& owner, const std::string& name, const std::string& signature,
                             bool isStatic);
    // The method of an ID this world handed out; fatal for any other.
    const Method& methodOf(jmethodID id, const wchar_t* function);

    // Calls a method (a constructor gives the new object as its result). An exception it throws
    // is left pending on the thread.
    jvalue invoke(JavaThread& thread, const Method& method, const std::shared_ptr<Object>& receiver,
                  const std::vector<jvalue>& arguments, const wchar_t* function);

    // Makes `className` with that printStackTrace text the thread's pending exception.
    void raise(JavaThread& thread, const std::string& className, const JavaText& trace);
    // ExceptionDescribe: the header on the VM's own standard error, the trace through System.err.
    void describe(JavaThread& thread);

    // System.exit: the "exit" hook, then the process ends with the code.
    [[noreturn]] void exit(jint code);
    // DestroyJavaVM's wait for the application's non-daemon threads.
    void waitForNonDaemonThreads();

  private:
    ClassInfo& defineClass(const std::string& name);
    void addMethod(ClassInfo& owner, const char* name, const char* signature, bool isStatic, Behaviour behaviour);
    jvalue runMain(JavaThread& thread, const Method& method, const std::vector<jvalue>& arguments);
    jvalue runSecondaryMain(const Method& method, const std::vector<jvalue>& arguments);
    void startLingeringThread();
    void startExitWatcher();
    void print(const std::shared_ptr<OutputStream>& stream, const JavaText& text);

    Mutex mutex_;
    Scenario scenario_;
    ClassPath classPath_;
    ExitHook exitHook_ = nullptr;
    OutputHook outputHook_ = nullptr;
    std::map<std::string, ClassInfo> classes_;
    std::shared_ptr<OutputStream> nativeError_; // the VM's own standard error, never redirected
    std::shared_ptr<OutputStream> systemOut_;
    std::shared_ptr<OutputStream> systemErr_;
    std::vector<HANDLE> nonDaemonThreads_;
};

JavaWorld& world();

// Blocks the calling thread until a file of this path exists.
void waitForFile(const std::wstring& path);

// The parameter types of a method signature, one letter each: "L" for any reference, else the
// primitive's letter ("I", "J", ...).
std::string parameterTypes(const std::string& signature);

} // namespace standin
