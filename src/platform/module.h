// Libraries loaded into the launcher's process, and their exported functions by type.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <type_traits>

namespace vesk::platform {

using LibraryHandle = void*;

// An exported function before it is given its type.
using AnyFunction = void (*)();

// An exported function by its plain name; nullptr and the system error code when missing.
AnyFunction exportedAddress(LibraryHandle library, const char* name, std::uint32_t& error);

// The same, typed. `Function` must be the export's real pointer type: no cast can check that.
template <typename Function> Function exportedFunction(LibraryHandle library, const char* name, std::uint32_t& error) {
    static_assert(std::is_pointer_v<Function> && std::is_function_v<std::remove_pointer_t<Function>>,
                  "an exported function is looked up as a function pointer type");
    return reinterpret_cast<Function>(exportedAddress(library, name, error));
}

// A library loaded by its full path, with the normal search order for its dependencies, for the
// rest of the process's life. It is never unloaded, so it has no owner: code of the library (the
// VM's) runs until the process ends.
class PermanentLibrary {
  public:
    // An empty library and the system error code on failure.
    static PermanentLibrary load(const WideString& path, std::uint32_t& error);

    // A library of a Java runtime that links against the runtime's JVM library by name (its
    // splash library). Windows resolves that link by itself. A POSIX dynamic loader finds the JVM
    // library only once it is in the process, so there the JVM library is loaded first, with its
    // symbols global; loading it again later gives the same library.
    static PermanentLibrary loadRuntimeLibrary(const WideString& path, const WideString& jvmLibraryPath,
                                               std::uint32_t& error);

    explicit operator bool() const { return handle_ != nullptr; }

    // auto create = library.function<CreateJavaVMFunction>("JNI_CreateJavaVM", error);
    template <typename Function> Function function(const char* name, std::uint32_t& error) const {
        return exportedFunction<Function>(handle_, name, error);
    }

  private:
    LibraryHandle handle_ = nullptr;
};

// The machine field of an executable image's headers (a PE image's; on POSIX an ELF file's too);
// 0 when the file cannot be read or is no valid image.
std::uint16_t imageMachine(const WideString& path);

// The machine this process runs as, in the same terms.
std::uint16_t processMachine();

// The machine numbers of the two images the launcher ships as (PE and ELF numbers differ; POSIX
// knows both).
bool isI386Machine(std::uint16_t machine);
bool isX86_64Machine(std::uint16_t machine);

// True for the machine number of a Windows (PE) image of either kind.
bool isWindowsMachine(std::uint16_t machine);

// True when the file is a valid executable image built for another machine than this
// process's, so that it cannot be loaded here. Files that cannot be read count as loadable.
bool isForeignArchitectureImage(const WideString& path);

} // namespace vesk::platform
