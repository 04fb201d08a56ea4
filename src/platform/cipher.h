// RC4 keyed by the MD5 of a passphrase, as the base cryptographic provider derives it (40-bit key).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vesk::platform {

// Deciphers in place; false when no key could be made or the provider failed (`data` is then
// not to be used).
bool decipher(std::string_view passphrase, std::vector<std::uint8_t>& data);

// Enciphers in place (RC4 is its own inverse; kept separate for the packaging tools); false as
// for decipher(), and then `data` must not be stored.
bool encipher(std::string_view passphrase, std::vector<std::uint8_t>& data);

} // namespace vesk::platform
