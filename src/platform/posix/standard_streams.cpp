/*
 * Writes bytes straight to the standard output or error descriptors, and tells which C runtime
 * FILE stands for standard output; the host has one C runtime, so its stdout is the only one
 * recorded.
 */
#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace vesk::platform {

void writeToProcessStream(ProcessStream stream, std::string_view bytes) {
    const int descriptor = stream == ProcessStream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A short write goes on from where it stopped; an error or a zero count drops the rest
        // unreported.
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void writeMessageToStandardError(const WideString& text) {
    std::string line = toUtf8(text);
    // An empty message still gives one line feed.
    if (line.empty() || line.back() != '\n')
        line += '\n';
    writeToProcessStream(ProcessStream::error, line);
}

bool isConsoleProgram() { return true; }

// Every library of the process shares the one C library.
CRuntimeStreams CRuntimeStreams::ofLoadedRuntimes() {
    CRuntimeStreams streams;
    streams.outputs_[streams.count_++] = stdout;
    return streams;
}

} // namespace vesk::platform
