// The record a stand-in leaves for the test that started it: key=value lines, UTF-8, appended to
// the file named by VESK_STANDIN_LOG. Without that variable nothing is written.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace standin {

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

} // namespace standin
