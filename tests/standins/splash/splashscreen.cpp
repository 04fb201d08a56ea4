// A stand-in for a Java runtime's native splash library (splashscreen.dll): the four entry points
// a launcher drives, each logging its call, its arguments and its thread to the stand-in log
// (standin_log.h), and showing nothing.
//
// Built with VESK_STANDIN_SPLASH_WITHOUT_<NAME> (INIT, LOAD_FILE, SET_FILE_JAR_NAME, CLOSE) the
// library lacks that entry point, as a runtime of another make might.

#include "../jvm/java_text.h"
#include "../jvm/standin_log.h"

#include <windows.h>

#include <string>

namespace {

using standin::LogLine;

// The narrow text as it arrived: decoded in the ANSI code page, and its bytes in hex.
LogLine& addText(LogLine& line, const wchar_t* key, const char* text) {
    line.add(key, standin::fromAnsi(text));
    std::wstring bytes;
    for (const char* c = text; c && *c; ++c) {
        wchar_t digits[3];
        wsprintfW(digits, L"%02x", static_cast<unsigned char>(*c));
        bytes += digits;
    }
    return line.add((std::wstring(key) + L"_bytes").c_str(), bytes);
}

LogLine& addThread(LogLine& line) { return line.add(L"thread", static_cast<long long>(GetCurrentThreadId())); }

} // namespace

#define SPLASH_EXPORT extern "C" __declspec(dllexport)

#ifndef VESK_STANDIN_SPLASH_WITHOUT_INIT
SPLASH_EXPORT void SplashInit() {
    LogLine line(L"call", L"SplashInit");
    addThread(line).commit();
}
#endif

#ifndef VESK_STANDIN_SPLASH_WITHOUT_LOAD_FILE
SPLASH_EXPORT int SplashLoadFile(const char* picture) {
    LogLine line(L"call", L"SplashLoadFile");
    addThread(addText(line, L"picture", picture)).commit();
    return 1;
}
#endif

#ifndef VESK_STANDIN_SPLASH_WITHOUT_SET_FILE_JAR_NAME
SPLASH_EXPORT void SplashSetFileJarName(const char* picture, const char* jarName) {
    LogLine line(L"call", L"SplashSetFileJarName");
    addText(line, L"picture", picture);
    addThread(addText(line, L"jar", jarName)).commit();
}
#endif

#ifndef VESK_STANDIN_SPLASH_WITHOUT_CLOSE
SPLASH_EXPORT void SplashClose() {
    LogLine line(L"call", L"SplashClose");
    addThread(line).commit();
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        standin::LogRecord record(L"splash library loaded");
        record.add(L"path", standin::modulePath(instance));
        record.commit();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) { // freed, rather than the process ending
        LogLine(L"call", L"splash library unloaded").commit();
    }
    return TRUE;
}
