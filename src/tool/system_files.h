// The system's side of the tool's whole-file reading and writing (tool_files.cpp), one
// implementation in win32/ and one in posix/; paths are UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tool {

// Plain C streams rather than iostreams and std::filesystem: with the static C++ runtime of the
// Windows build those two alone would make the tool about a megabyte larger.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// The file opened for reading its bytes as they are; empty when it cannot be opened.
OwnedFile openForReading(const std::string& path);

enum class NewFileResult {
    written,    // created, written whole and closed
    nameTaken,  // something already has the name: nothing was done
    notCreated, // the file could not be created
    notWritten, // created but not written whole or not closed: the caller removes it
};

// Creates the file new, never opening what already has the name (nor following a link there),
// writes `bytes` into it and closes it.
NewFileResult writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

void removeFile(const std::string& path);

// Renames `from` to `to`, replacing a file that has that name.
bool renameOver(const std::string& from, const std::string& to);

// True when both paths name the same existing file.
bool isSameFile(const std::string& a, const std::string& b);

} // namespace vesk::tool
