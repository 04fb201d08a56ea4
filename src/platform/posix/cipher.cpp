#include "platform/cipher.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <array>

namespace vesk::platform {

namespace {

// The base provider derives a 40-bit RC4 key from an MD5 hash: the first five bytes of the digest,
// padded with zeros to a 16-byte key. Blocks enciphered on Windows decipher alike only with
// exactly that key, not with the full digest.
constexpr std::size_t kEffectiveKeyBytes = 5;
constexpr std::size_t kRc4KeyBytes = 16;

void transform(std::string_view passphrase, std::vector<std::uint8_t>& data) {
    md5_ctx hash;
    md5_init(&hash);
    md5_update(&hash, passphrase.size(), reinterpret_cast<const std::uint8_t*>(passphrase.data()));
    std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_digest(&hash, digest.size(), digest.data());

    std::array<std::uint8_t, kRc4KeyBytes> key{};
    for (std::size_t i = 0; i < kEffectiveKeyBytes; ++i)
        key[i] = digest[i];

    if (data.empty())
        return;
    arcfour_ctx cipher;
    arcfour_set_key(&cipher, key.size(), key.data());
    arcfour_crypt(&cipher, data.size(), data.data(), data.data());
}

} // namespace

bool decipher(std::string_view passphrase, std::vector<std::uint8_t>& data) {
    transform(passphrase, data);
    return true;
}

bool encipher(std::string_view passphrase, std::vector<std::uint8_t>& data) {
    transform(passphrase, data);
    return true;
}

} // namespace vesk::platform
