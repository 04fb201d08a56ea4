// The owners of the Win32 handles that the platform layer opens and closes itself.
#pragma once

#include "platform/handle.h"
#include "platform/owned.h"

#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

namespace vesk::platform {

using OwnedFind = Owned<HANDLE, FindClose>;
using OwnedView = Owned<const void*, UnmapViewOfFile>;
using OwnedLibrary = Owned<HMODULE, FreeLibrary>;

inline void releaseCryptContext(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
using OwnedCryptProvider = Owned<NumericHandle<HCRYPTPROV, 0>, releaseCryptContext>;
using OwnedCryptHash = Owned<NumericHandle<HCRYPTHASH, 0>, CryptDestroyHash>;
using OwnedCryptKey = Owned<NumericHandle<HCRYPTKEY, 0>, CryptDestroyKey>;

// File and find handles report failure as INVALID_HANDLE_VALUE, which an owner would close: it
// becomes the empty handle first.
inline HANDLE validOrNull(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

} // namespace vesk::platform
