/*
 * Loads shared libraries with dlopen so their symbols stay available, and looks up their exports,
 * reporting failures as errno-style codes.
 */
#include "platform/module.h"

#include <cerrno>
#include <dlfcn.h>

namespace vesk::platform {

PermanentLibrary PermanentLibrary::load(const WideString& path, std::uint32_t& error) {
    // Cleared first, so a failure that sets no errno reports ENOEXEC rather than an older code.
    errno = 0;
    PermanentLibrary library;
    library.handle_ = dlopen(toUtf8(path).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        error = static_cast<std::uint32_t>(errno != 0 ? errno : ENOEXEC);
    return library;
}

PermanentLibrary PermanentLibrary::loadRuntimeLibrary(const WideString& path, const WideString& jvmLibraryPath,
                                                      std::uint32_t& error) {
    // The JVM library is loaded globally first so that the runtime library can bind to its
    // symbols; if that load fails, path is never tried.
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

} // namespace vesk::platform
