/*
 * Builds log text in memory and appends it to the file named by VESK_STANDIN_LOG in a single UTF-8
 * write, under a process-wide mutex. LogRecord gathers one key=value line per field and flattens
 * line breaks to spaces. LogLine keeps everything on one tab-separated line with backslash
 * escapes. Both reach the file only through commit. fatal and hang log a final line before they
 * end the process or park the thread.
 */
#include "standin_log.h"

#include "lock.h"

namespace standin {

namespace {

// Makes two calls: the first measures the UTF-8 length and the second fills a string of exactly
// that size. Empty input returns early, because a zero length would read as a failure.
std::string toUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// A value on one line: a line break inside it would start a bogus key.
std::wstring oneLine(std::wstring value) {
    for (wchar_t& c : value)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return value;
}

// The backslash is doubled so that an escaped "\t" stays distinct from a literal backslash
// followed by t.
std::wstring escaped(const std::wstring& value) {
    std::wstring result;
    for (const wchar_t c : value) {
        switch (c) {
        case L'\\':
            result += L"\\\\";
            break;
        case L'\t':
            result += L"\\t";
            break;
        case L'\r':
            result += L"\\r";
            break;
        case L'\n':
            result += L"\\n";
            break;
        default:
            result += c;
        }
    }
    return result;
}

bool append(const std::wstring& text) {
    // An unset or empty variable means there is no log: commit returns false and nothing is
    // written.
    const auto log = environmentVariable(L"VESK_STANDIN_LOG");
    if (!log || log->empty())
        return false;
    // Wine appends by writing at the size it last saw, so two threads appending at once can write
    // over each other: one writer at a time keeps every line whole (forwarded calls log at once).
    static Mutex writers;
    const Guard guard(writers);
    // The file is opened and closed for each append, and OPEN_ALWAYS makes the first writer create
    // it, so several processes can share it between writes.
    HANDLE file = CreateFileW(log->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string bytes = toUtf8(text);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A partial write is reported as a failure.
    return ok && written == bytes.size();
}

} // namespace

std::optional<std::wstring> environmentVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    // A zero size means either an unset variable, given as nullopt, or a set but empty one, given
    // as an empty string.
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::wstring>(L"");
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // When the value fits, the second call returns its length without the terminator. If the
    // variable grew in between, the call returns a larger size and the value is cut to empty.
    value.resize(length < size ? length : 0);
    return value;
}

std::wstring modulePath(HMODULE module) {
    // 32768 wide characters cover the longest extended path; GetModuleFileNameW returns the number
    // copied, which sizes the result.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring currentDirectory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(size, L'\0');
    // The first call's size counts the terminator and the second call's result does not, so the
    // resize drops it.
    directory.resize(GetCurrentDirectoryW(size, directory.data()));
    return directory;
}

// Every record starts with its event line.
LogRecord::LogRecord(const wchar_t* event) { add(L"event", event); }

void LogRecord::add(const wchar_t* key, const std::wstring& value) {
    text_ += key;
    text_ += L'=';
    text_ += oneLine(value);
    text_ += L'\n';
}

void LogRecord::addVariable(const wchar_t* name) {
    if (const auto value = environmentVariable(name))
        add(name, *value);
}

void LogRecord::add(const wchar_t* key, unsigned long long value) { add(key, std::to_wstring(value)); }

bool LogRecord::commit() { return append(text_); }

// The name is escaped the way field values are; kind is taken verbatim.
LogLine::LogLine(const wchar_t* kind, const std::wstring& name) {
    text_ += kind;
    text_ += L'=';
    text_ += escaped(name);
}

LogLine& LogLine::add(const wchar_t* key, const std::wstring& value) {
    text_ += L'\t';
    text_ += key;
    text_ += L'=';
    text_ += escaped(value);
    return *this;
}

LogLine& LogLine::add(const wchar_t* key, long long value) { return add(key, std::to_wstring(value)); }

// The newline is added only here, so a line is terminated only when it is written.
bool LogLine::commit() { return append(text_ + L'\n'); }

void fatal(const std::wstring& reason) {
    LogLine(L"fatal", reason).commit();
    TerminateProcess(GetCurrentProcess(), fatalExitCode);
    ExitProcess(fatalExitCode); // not reached: TerminateProcess does not return for the own process
}

void hang(const std::wstring& reason) {
    LogLine(L"fatal", reason).commit();
    // Sleep(INFINITE) never returns; the loop keeps the [[noreturn]] promise regardless.
    for (;;)
        Sleep(INFINITE);
}

} // namespace standin
