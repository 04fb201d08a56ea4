#include "platform/process.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::platform {

// The host has no command line of its own, only argv: it is written back as one, each argument
// that holds a blank (or is empty) in double quotes, so that the launcher's splitting rule
// gives the same arguments back.
WideString processCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WideString line;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const WideString argument = fromUtf8(std::string_view(raw).substr(start, end - start));
        if (!line.empty())
            line += u' ';
        if (argument.empty() || argument.find(u' ') != WideString::npos)
            line += u'"' + argument + u'"';
        else
            line += argument;
        start = end + 1;
    }
    return line;
}

bool executablePath(WideString& path, std::uint32_t& error) {
    std::string buffer(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        error = static_cast<std::uint32_t>(errno);
        return false;
    }
    path = fromUtf8(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
    return true;
}

std::uint32_t lastError() { return static_cast<std::uint32_t>(errno); }

} // namespace vesk::platform

namespace vesk::platform {

bool startProgram(const WideString& program, bool waitForExit, std::int32_t& exitCode, std::uint32_t& error) {
    exitCode = 0;
    const std::string path = toUtf8(program);
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    // glibc's posix_spawn reports a program that cannot be executed (missing, not executable).
    if (const int failed = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ); failed != 0) {
        error = static_cast<std::uint32_t>(failed);
        return false;
    }
    int status = 0;
    if (waitForExit && waitpid(child, &status, 0) == child && WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    return true;
}

} // namespace vesk::platform
