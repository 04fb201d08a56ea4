// What machine an image is built for: apart from the library loading, so that a program that only
// reads images (vesk-pack, linked static) carries no dynamic loader.
#include "platform/module.h"

#include "platform/posix/host_path.h"

#include <cstring>
#include <elf.h>
#include <fstream>

namespace vesk::platform {

namespace {

// The machine numbers of PE images: a Windows launcher and its runtimes, explained here.
constexpr std::uint16_t peI386 = 0x014C;
constexpr std::uint16_t peX86_64 = 0x8664;

std::uint16_t littleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The machine field of a PE image's file header; 0 for anything else.
std::uint16_t peMachine(std::ifstream& file, const unsigned char* start) {
    if (start[0] != 'M' || start[1] != 'Z')
        return 0;
    unsigned char offsetBytes[4] = {};
    if (!file.seekg(0x3C) || !file.read(reinterpret_cast<char*>(offsetBytes), sizeof(offsetBytes)))
        return 0;
    const std::uint32_t offset =
        static_cast<std::uint32_t>(offsetBytes[0] | offsetBytes[1] << 8 | offsetBytes[2] << 16) |
        static_cast<std::uint32_t>(offsetBytes[3]) << 24;
    unsigned char header[6] = {};
    if (!file.seekg(offset) || !file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return 0;
    if (std::memcmp(header, "PE\0\0", 4) != 0)
        return 0;
    return littleEndian16(header + 4);
}

} // namespace

std::uint16_t imageMachine(const WideString& path) {
    std::ifstream file(hostPath(path), std::ios::binary);
    unsigned char header[EI_NIDENT + 4] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return 0;
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return peMachine(file, header);
    return littleEndian16(header + EI_NIDENT + 2);
}

std::uint16_t processMachine() {
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#elif defined(__i386__)
    return EM_386;
#else
    return 0;
#endif
}

bool isI386Machine(std::uint16_t machine) { return machine == EM_386 || machine == peI386; }
bool isX86_64Machine(std::uint16_t machine) { return machine == EM_X86_64 || machine == peX86_64; }

bool isWindowsMachine(std::uint16_t machine) { return machine == peI386 || machine == peX86_64; }

// A machine this build does not know accepts every library, as before the check existed.
bool isForeignArchitectureImage(const WideString& path) {
    const std::uint16_t machine = imageMachine(path);
    return processMachine() != 0 && machine != 0 && machine != processMachine();
}

} // namespace vesk::platform
