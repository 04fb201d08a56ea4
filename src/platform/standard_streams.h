// The process's standard output and error as the system holds them, and the C runtime objects
// that stand for them in the libraries loaded into the process.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <string_view>

namespace vesk::platform {

enum class ProcessStream { output, error };

// Writes the bytes as they are to the process's standard output or error, at once; nothing when
// the process has no such stream (a GUI process started without handles).
void writeToProcessStream(ProcessStream stream, std::string_view bytes);

// Writes a message and one line feed to standard error: as UTF-16 to a console, in the ANSI code
// page to a file or pipe (UTF-8 on POSIX); nothing when there is no standard error.
void writeMessageToStandardError(const WideString& text);

// True when the launcher's own executable is a console program: its image header says so on
// Windows (what the process was started with says nothing about it); always on POSIX.
bool isConsoleProgram();

// Which standard stream a C runtime's FILE pointer stands for. A library may bring a C runtime
// of its own (a JVM library on Windows does), whose stream objects are not the launcher's: this
// knows those of every runtime loaded into the process when it was made, without loading any.
class CRuntimeStreams {
  public:
    static CRuntimeStreams ofLoadedRuntimes();
    // Standard output for the standard output of a runtime it knows; standard error otherwise.
    ProcessStream streamOf(const void* file) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (outputs_[i] == file)
                return ProcessStream::output;
        return ProcessStream::error;
    }

  private:
    static constexpr std::size_t capacity = 8;
    const void* outputs_[capacity] = {};
    std::size_t count_ = 0;
};

} // namespace vesk::platform
