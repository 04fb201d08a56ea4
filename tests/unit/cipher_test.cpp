/*
 * Tests the platform cipher, which enciphers and deciphers a byte vector in place under a text
 * passphrase. One fixed case pins the exact output, so a block made elsewhere keeps deciphering.
 * The other cases check that every length round-trips without changing size, that the key changes
 * the output, and that empty data and an empty passphrase both succeed.
 */
#include "platform/cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string toHex(const Bytes& bytes) {
    std::string hex;
    char pair[3];
    for (auto byte : bytes) {
        // The three-character buffer holds two lowercase hex digits and the terminator, so each
        // byte adds exactly two characters.
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}

Bytes utf16LeWithTerminator(std::u16string_view text) {
    Bytes bytes;
    for (char16_t unit : text) {
        // Low byte first, giving UTF-16LE. The two trailing zero bytes are a terminator unit, so
        // the 19 units of the sample make the 40 bytes asserted below.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Measured with the base cryptographic provider on Windows: a block made there must decipher here.
TEST(Cipher, MatchesTheBaseProviderKnownAnswer) {
    Bytes data = utf16LeWithTerminator(u"Hello, World! 12345");
    ASSERT_EQ(data.size(), 40u);
    ASSERT_TRUE(vesk::platform::encipher("{ABCD-1234}", data));
    // 80 hex digits encode the same 40 bytes as the input, so no padding is added.
    EXPECT_EQ(toHex(data), "de3948a9c70d1826617dfae74cb57421142efc3517d137446846c5088b02f90f"
                           "94102108c4457b18");
    ASSERT_TRUE(vesk::platform::decipher("{ABCD-1234}", data));
    EXPECT_EQ(data, utf16LeWithTerminator(u"Hello, World! 12345"));
}

TEST(Cipher, RoundTripsEveryLengthAndDependsOnTheKey) {
    for (std::size_t size : {1u, 2u, 3u, 255u, 256u, 1000u}) {
        Bytes plain(size);
        for (std::size_t i = 0; i < size; ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        Bytes data = plain;
        ASSERT_TRUE(vesk::platform::encipher("key", data));
        EXPECT_EQ(data.size(), size);
        EXPECT_NE(data, plain) << size;

        Bytes other = plain;
        // Keys that differ only in their last character must give different output for the same
        // plaintext.
        ASSERT_TRUE(vesk::platform::encipher("kez", other));
        EXPECT_NE(other, data) << size;

        ASSERT_TRUE(vesk::platform::decipher("key", data));
        EXPECT_EQ(data, plain) << size;
    }
}

TEST(Cipher, EmptyDataAndEmptyKeyAreAccepted) {
    Bytes empty;
    EXPECT_TRUE(vesk::platform::decipher("key", empty));
    EXPECT_TRUE(empty.empty());

    // MD5 of no bytes is still a key: the empty passphrase enciphers like any other.
    Bytes data{0x41, 0x00};
    ASSERT_TRUE(vesk::platform::encipher("", data));
    EXPECT_NE(data, (Bytes{0x41, 0x00}));
    ASSERT_TRUE(vesk::platform::decipher("", data));
    EXPECT_EQ(data, (Bytes{0x41, 0x00}));
}

} // namespace
