// Answers whether the stand-in JVM's jar reader finds a readable entry in a file, so that the host
// suite can put the same files to the real VM and to the stand-in's reader:
//   zip_entry <file> <entry name>
// prints "found" (exit code 0) or "not found" (1); 2 for a usage error or a file that cannot be read.
#include "zip_directory.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: zip_entry <file> <entry name>\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const auto size = static_cast<std::uint64_t>(file.tellg());
    const standin::ReadAt read = [&file](std::uint64_t offset, std::size_t count, std::string& bytes) {
        bytes.assign(count, '\0');
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(file.read(bytes.data(), static_cast<std::streamsize>(count)));
    };
    const bool found = standin::zipHoldsReadableEntry(size, read, argv[2]);
    std::puts(found ? "found" : "not found");
    return found ? 0 : 1;
}
