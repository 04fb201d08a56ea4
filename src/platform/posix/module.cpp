#include "platform/module.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>

namespace vesk::platform {

PermanentLibrary PermanentLibrary::load(const WideString& path, std::uint32_t& error) {
    errno = 0;
    PermanentLibrary library;
    library.handle_ = dlopen(toUtf8(path).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        error = static_cast<std::uint32_t>(errno != 0 ? errno : ENOEXEC);
    return library;
}

PermanentLibrary PermanentLibrary::loadRuntimeLibrary(const WideString& path, const WideString& jvmLibraryPath,
                                                      std::uint32_t& error) {
    if (!load(jvmLibraryPath, error))
        return {};
    return load(path, error);
}

AnyFunction exportedAddress(LibraryHandle library, const char* name, std::uint32_t& error) {
    void* function = dlsym(library, name);
    if (!function)
        error = static_cast<std::uint32_t>(ENOENT);
    return reinterpret_cast<AnyFunction>(function);
}

std::uint16_t imageMachine(const WideString& path) {
    std::ifstream file(toUtf8(path), std::ios::binary);
    unsigned char header[EI_NIDENT + 4] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return 0;
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return 0;
    return static_cast<std::uint16_t>(header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8));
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

bool isI386Machine(std::uint16_t machine) { return machine == EM_386; }
bool isX86_64Machine(std::uint16_t machine) { return machine == EM_X86_64; }

// A machine this build does not know accepts every library, as before the check existed.
bool isForeignArchitectureImage(const WideString& path) {
    const std::uint16_t machine = imageMachine(path);
    return processMachine() != 0 && machine != 0 && machine != processMachine();
}

} // namespace vesk::platform
