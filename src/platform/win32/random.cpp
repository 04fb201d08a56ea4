/*
 * Fills the caller's buffer with random bytes from a temporary CryptoAPI provider that needs no
 * key container. It returns false when the provider cannot be acquired or generation fails.
 */
#include "platform/random.h"

#include "platform/win32/owned_handles.h"

namespace vesk::platform {

bool fillRandom(std::uint8_t* data, std::size_t size) {
    HCRYPTPROV handle = 0;
    if (!CryptAcquireContextW(&handle, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return false;
    OwnedCryptProvider provider(handle);
    return CryptGenRandom(provider.get(), static_cast<DWORD>(size), data) != FALSE;
}

} // namespace vesk::platform
