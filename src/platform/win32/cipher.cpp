#include "platform/cipher.h"

#include <windows.h>
#include <wincrypt.h>

namespace vesk::platform {

namespace {

// The container opened on systems whose providers cannot work without one.
constexpr wchar_t kContainerName[] = L"Vesk Launcher";

class CryptContext {
public:
    CryptContext() = default;
    CryptContext(const CryptContext&) = delete;
    CryptContext& operator=(const CryptContext&) = delete;
    ~CryptContext() {
        if (handle_)
            CryptReleaseContext(handle_, 0);
    }

    bool acquire(const wchar_t* container, DWORD flags) {
        HCRYPTPROV handle = 0;
        if (!CryptAcquireContextW(&handle, container, MS_DEF_PROV_W, PROV_RSA_FULL, flags))
            return false;
        handle_ = handle;
        return true;
    }
    HCRYPTPROV get() const { return handle_; }

private:
    HCRYPTPROV handle_ = 0;
};

class CryptHash {
public:
    CryptHash() = default;
    CryptHash(const CryptHash&) = delete;
    CryptHash& operator=(const CryptHash&) = delete;
    ~CryptHash() {
        if (handle_)
            CryptDestroyHash(handle_);
    }

    bool create(HCRYPTPROV provider, ALG_ID algorithm) { return CryptCreateHash(provider, algorithm, 0, 0, &handle_); }
    HCRYPTHASH get() const { return handle_; }

private:
    HCRYPTHASH handle_ = 0;
};

class CryptKey {
public:
    CryptKey() = default;
    CryptKey(const CryptKey&) = delete;
    CryptKey& operator=(const CryptKey&) = delete;
    ~CryptKey() {
        if (handle_)
            CryptDestroyKey(handle_);
    }

    bool derive(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTHASH hash) {
        return CryptDeriveKey(provider, algorithm, hash, 0, &handle_);
    }
    HCRYPTKEY get() const { return handle_; }

private:
    HCRYPTKEY handle_ = 0;
};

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

bool acquireProvider(CryptContext& context) {
    if (needsKeyContainer()) {
        if (context.acquire(kContainerName, 0) || context.acquire(kContainerName, CRYPT_NEWKEYSET))
            return true;
    }
    return context.acquire(nullptr, CRYPT_VERIFYCONTEXT);
}

enum class Direction { Encipher, Decipher };

bool transform(std::string_view passphrase, std::vector<std::uint8_t>& data, Direction direction) {
    CryptContext context;
    if (!acquireProvider(context))
        return false;
    CryptHash hash;
    if (!hash.create(context.get(), CALG_MD5))
        return false;
    if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(passphrase.data()),
                       static_cast<DWORD>(passphrase.size()), 0))
        return false;
    CryptKey key;
    if (!key.derive(context.get(), CALG_RC4, hash.get()))
        return false;
    if (data.empty())
        return true;
    // RC4 is a stream cipher: the output is as long as the input, and one final call does it all.
    DWORD length = static_cast<DWORD>(data.size());
    BOOL done = FALSE;
    if (direction == Direction::Decipher)
        done = CryptDecrypt(key.get(), 0, TRUE, 0, data.data(), &length);
    else
        done = CryptEncrypt(key.get(), 0, TRUE, 0, data.data(), &length, static_cast<DWORD>(data.size()));
    if (done && length < data.size())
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
