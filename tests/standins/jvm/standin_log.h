// What a stand-in leaves for the test that started it, appended to the file named by
// VESK_STANDIN_LOG (UTF-8). Without that variable nothing is written.
//
// Two shapes share the file:
//   records  "event=<name>" followed by "key=value" lines: the library's load and the invocation
//            functions the launcher calls on its main thread before the VM exists;
//   lines    one line per JNI call or Java-side happening, "<kind>=<name>" followed by tab-separated
//            "key=value" fields, values escaped as \\ \t \r \n. Kinds: "call" (a JNI function),
//            "java" (what the scripted Java side did) and "fatal" (a misuse that ended the process,
//            or that keeps it from ever ending, as it would with a real VM).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace standin {

// The exit code of a process that the stand-in ended because the launcher misused JNI.
constexpr UINT fatalExitCode = 4270;

std::optional<std::wstring> environmentVariable(const wchar_t* name);
std::wstring modulePath(HMODULE module);
std::wstring currentDirectory();

// One record: collected in memory, appended to the log in one write when it is committed, so
// that records of several processes or threads never interleave line by line.
class LogRecord {
  public:
    explicit LogRecord(const wchar_t* event);
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    void add(const wchar_t* key, const std::wstring& value);
    // The variable's value, or no line at all when it is not set.
    void addVariable(const wchar_t* name);
    void add(const wchar_t* key, unsigned long long value);
    // False when there is no log or it cannot be written.
    bool commit();

  private:
    std::wstring text_;
};

// One line: "<kind>=<name>", then each field added, written in one append.
class LogLine {
  public:
    LogLine(const wchar_t* kind, const std::wstring& name);
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& add(const wchar_t* key, const std::wstring& value);
    LogLine& add(const wchar_t* key, long long value);
    bool commit();

  private:
    std::wstring text_;
};

// Logs the misuse and ends the process with fatalExitCode: a call the stand-in does not know, or
// one that no Java VM would survive, must not pass unnoticed.
[[noreturn]] void fatal(const std::wstring& reason);

// Logs the misuse and blocks the calling thread for good: where a real VM never returns, neither
// does the stand-in, so the launch fails as it would in the field.
[[noreturn]] void hang(const std::wstring& reason);

} // namespace standin
