/*
 * Reads whole files through a 64 KiB buffer and replaces files by writing a new temporary file
 * beside the target and renaming it over the target. The system calls come from system_files.h.
 * replaceFile tries up to kPartialNameAttempts names from partialName, and moves on to the next
 * name only while writeNewFile reports the name taken. After any later failure it removes the
 * temporary file, so no partial output is left behind.
 */
#include "tool/tool_files.h"

#include "platform/random.h"
#include "tool/system_files.h"

#include <cstdio>

namespace vesk::tool {

namespace {

constexpr const char* kPartialSuffix = ".vesk-pack-partial";
constexpr int kPartialNameAttempts = 8;

// "<output>.vesk-pack-partial", or, when something already has that name, one with random letters
// in it that nobody can have planted in advance. Empty when the system gives no random bytes.
std::string partialName(const std::string& path, int attempt) {
    // Attempt 0 gives the fixed name, so "out.exe" becomes "out.exe.vesk-pack-partial"; later
    // attempts put twelve hex digits, two for each random byte, before the suffix.
    if (attempt == 0)
        return path + kPartialSuffix;
    std::uint8_t random[6];
    if (!platform::fillRandom(random, sizeof random))
        return {};
    std::string name = path + ".";
    for (std::uint8_t byte : random) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        name += pair;
    }
    return name + kPartialSuffix;
}

} // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    const OwnedFile file = openForReading(path);
    // Cleared first; after a read error the vector still holds whatever was read before it, so
    // callers must go by the return value.
    bytes.clear();
    if (file) {
        std::uint8_t buffer[64 * 1024];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            bytes.insert(bytes.end(), buffer, buffer + count);
        // fread returns 0 both at end of file and on an error; ferror tells the two apart.
        if (!std::ferror(file.get()))
            return true;
    }
    error = "cannot read " + path;
    return false;
}

bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    // Only a file this call created is ever written, renamed or removed.
    std::string temporary;
    NewFileResult result = NewFileResult::nameTaken;
    // Stops at the first result other than nameTaken; if all eight names are taken, result is
    // still nameTaken and falls to the second error below.
    for (int attempt = 0; attempt < kPartialNameAttempts && result == NewFileResult::nameTaken; ++attempt) {
        temporary = partialName(path, attempt);
        result = temporary.empty() ? NewFileResult::notCreated : writeNewFile(temporary, bytes);
    }
    if (result == NewFileResult::notWritten) {
        removeFile(temporary);
        error = "cannot write " + path;
        return false;
    }
    if (result != NewFileResult::written) {
        error = "cannot write " + path + " (no new temporary file could be made beside it)";
        return false;
    }
    if (!renameOver(temporary, path)) {
        removeFile(temporary);
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) { return isSameFile(a, b); }

} // namespace vesk::tool
