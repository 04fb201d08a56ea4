#include "platform/cipher.h"

#include "platform/win32/owned_handles.h"

namespace vesk::platform {

namespace {

// The container opened on systems whose providers cannot work without one.
constexpr wchar_t kContainerName[] = L"Vesk Launcher";

// Win32s and the first Windows 95 have providers that refuse a context without a key container.
bool needsKeyContainer() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version))
        return false;
    if (version.dwPlatformId == VER_PLATFORM_WIN32s)
        return true;
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4 &&
           version.dwMinorVersion == 0;
}

bool acquire(OwnedCryptProvider& provider, const wchar_t* container, DWORD flags) {
    HCRYPTPROV handle = 0;
    if (!CryptAcquireContextW(&handle, container, MS_DEF_PROV_W, PROV_RSA_FULL, flags))
        return false;
    provider.reset(handle);
    return true;
}

bool acquireProvider(OwnedCryptProvider& provider) {
    if (needsKeyContainer()) {
        if (acquire(provider, kContainerName, 0) || acquire(provider, kContainerName, CRYPT_NEWKEYSET))
            return true;
    }
    return acquire(provider, nullptr, CRYPT_VERIFYCONTEXT);
}

enum class Direction { Encipher, Decipher };

bool transform(std::string_view passphrase, std::vector<std::uint8_t>& data, Direction direction) {
    OwnedCryptProvider provider;
    if (!acquireProvider(provider))
        return false;
    HCRYPTHASH hashHandle = 0;
    if (!CryptCreateHash(provider.get(), CALG_MD5, 0, 0, &hashHandle))
        return false;
    const OwnedCryptHash hash(hashHandle);
    if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(passphrase.data()),
                       static_cast<DWORD>(passphrase.size()), 0))
        return false;
    HCRYPTKEY keyHandle = 0;
    if (!CryptDeriveKey(provider.get(), CALG_RC4, hash.get(), 0, &keyHandle))
        return false;
    const OwnedCryptKey key(keyHandle);
    if (data.empty())
        return true;
    if (data.size() > MAXDWORD)
        return false;
    // RC4 is a stream cipher: the output is as long as the input, and one final call does it all.
    // A failed call leaves the buffer as it was, so it must never pass for a success: the tool would
    // store the settings unenciphered, the launcher take enciphered bytes for text.
    DWORD length = static_cast<DWORD>(data.size());
    BOOL done = FALSE;
    if (direction == Direction::Decipher)
        done = CryptDecrypt(key.get(), 0, TRUE, 0, data.data(), &length);
    else
        done = CryptEncrypt(key.get(), 0, TRUE, 0, data.data(), &length, static_cast<DWORD>(data.size()));
    if (!done || length > data.size())
        return false;
    data.resize(length);
    return true;
}

} // namespace

bool decipher(std::string_view passphrase, std::vector<std::uint8_t>& data) {
    return transform(passphrase, data, Direction::Decipher);
}

bool encipher(std::string_view passphrase, std::vector<std::uint8_t>& data) {
    return transform(passphrase, data, Direction::Encipher);
}

} // namespace vesk::platform
