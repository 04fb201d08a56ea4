/*
 * Prepares and recovers the settings block stored in an image's resources. readSettingsText turns
 * a settings file into UTF-16 text with CRLF line ends, and settingsWarnings reports its findings.
 * makeKeyText draws a random key text; putSettingsBlock enciphers that key under the upgrade code
 * and the settings under the key, storing both as language-0 RCDATA entries. decipherSettingsBlock
 * reverses this in order: it recovers the key text with the upgrade code, then the settings with
 * the key text.
 */
#include "pack/settings_block.h"
#include "pack/failure.h"

#include "config/block_text.h"
#include "pack/block_findings.h"
#include "platform/cipher.h"
#include "platform/locale.h"
#include "platform/random.h"

#include <algorithm>

namespace vesk::pack {

namespace {

// Number of characters makeKeyText produces.
constexpr std::size_t kKeyTextLength = 32;

// Appends each UTF-16 code unit with appendU16; no terminator or byte order mark is added.
Bytes utf16LeBytes(const WideString& text) {
    Bytes bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
        appendU16(bytes, unit);
    return bytes;
}

} // namespace

// The quote rule needs at least two characters: "\"ab\"" is refused, a lone "\"" passes.
bool checkPassphrase(const std::string& what, const std::string& text, std::string& error) {
    if (text.empty())
        return fail(error, what + " is empty");
    for (const char c : text)
        if (const auto code = static_cast<unsigned char>(c); code < 0x20 || code > 0x7E)
            return fail(error, what + " must be printable ASCII: the launcher's ANSI conversion would not give "
                                      "other characters back unchanged on every code page");
    if (text.front() == ' ' || text.back() == ' ' || (text.size() >= 2 && text.front() == '"' && text.back() == '"'))
        return fail(error, what + " must not begin or end with a blank or be enclosed in quotes: the INI file "
                                  "would not give it back unchanged");
    return true;
}

// Accepts 36 characters with dashes at 8, 13, 18 and 23 and hex digits of either case elsewhere,
// optionally wrapped in braces, which are stripped from a 38-character input first.
bool isGuidText(WideView text) {
    const auto hexDigits = [](WideView part) {
        return std::all_of(part.begin(), part.end(), [](char16_t c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
    };
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;
    for (const std::size_t dash : {std::size_t{8}, std::size_t{13}, std::size_t{18}, std::size_t{23}})
        if (text[dash] != u'-')
            return false;
    return hexDigits(text.substr(0, 8)) && hexDigits(text.substr(9, 4)) && hexDigits(text.substr(14, 4)) &&
           hexDigits(text.substr(19, 4)) && hexDigits(text.substr(24));
}

bool readSettingsText(const Bytes& file, WideString& text, std::string& error) {
    std::string utf8(file.begin(), file.end());
    // The UTF-8 byte order mark is dropped so it is neither checked as UTF-16 nor carried into the
    // text.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8.erase(0, 3);
    if (utf8.size() >= 2 && ((utf8[0] == '\xFF' && utf8[1] == '\xFE') || (utf8[0] == '\xFE' && utf8[1] == '\xFF')))
        return fail(error, "the settings file is UTF-16: save it as UTF-8");
    const WideString converted = fromUtf8(utf8);
    // A round trip that does not reproduce the bytes exactly means the input was not valid UTF-8.
    if (toUtf8(converted) != utf8)
        return fail(error, "the settings file is not valid UTF-8");
    text.clear();
    // The extra sixteenth leaves room for lone LFs or CRs growing into CRLF pairs.
    text.reserve(converted.size() + converted.size() / 16);
    for (std::size_t i = 0; i < converted.size(); ++i) {
        const char16_t c = converted[i];
        // Each CR, LF or CRLF becomes one CRLF: "a\rb\nc\r\nd" gives "a\r\nb\r\nc\r\nd".
        if (c == u'\r' || c == u'\n') {
            text += u"\r\n";
            if (c == u'\r' && i + 1 < converted.size() && converted[i + 1] == u'\n')
                ++i;
        } else {
            text.push_back(c);
        }
    }
    return true;
}

// Parses the text and downgrades every finding to a warning.
Findings settingsWarnings(const WideString& text, const std::string& file) {
    Findings findings = blockFindings(parseBlockText(text), file);
    for (Finding& finding : findings)
        finding.severity = Severity::warning; // the block is built all the same
    return findings;
}

bool makeKeyText(std::string& keyText, std::string& error) {
    // Printable ASCII without the blank and the quote; rejection sampling keeps the choice uniform.
    static constexpr char kAlphabet[] = "!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                        "abcdefghijklmnopqrstuvwxyz{|}~";
    constexpr std::size_t kAlphabetSize = sizeof kAlphabet - 1;
    // The alphabet has 93 characters, so kLimit is 256 - 70 = 186; bytes 186 to 255 are skipped
    // and each character has exactly two byte values.
    constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    keyText.clear();
    // Skipped bytes can leave the key short after one batch of 64, so batches repeat until it is
    // full.
    while (keyText.size() < kKeyTextLength) {
        std::uint8_t random[64];
        if (!platform::fillRandom(random, sizeof random))
            return fail(error, "the system's random source gave no bytes for the key");
        for (std::uint8_t byte : random)
            if (byte < kLimit && keyText.size() < kKeyTextLength)
                keyText.push_back(kAlphabet[byte % kAlphabetSize]);
    }
    return true;
}

bool putSettingsBlock(ResourceTree& tree, const WideString& settings, const std::string& upgradeCode,
                      const std::string& keyText, std::string& error) {
    if (!checkPassphrase("the upgrade code", upgradeCode, error) || !checkPassphrase("the key text", keyText, error))
        return false;
    // The key is enciphered under the upgrade code and the settings under the key, so reading back
    // needs the upgrade code first.
    Bytes keyBlock = utf16LeBytes(fromUtf8(keyText));
    Bytes settingsBlock = utf16LeBytes(settings);
    if (!platform::encipher(upgradeCode, keyBlock) || !platform::encipher(keyText, settingsBlock))
        return fail(error, "the settings block could not be enciphered (the system's cryptographic provider failed)");
    // Removing first clears entries of every language, since put replaces only the one with the
    // same language; a single language-0 entry of each remains.
    const ResourceName rcdata{resource_type::rcdata, {}};
    tree.remove(rcdata, {kBlockKeyResource, {}});
    tree.remove(rcdata, {kBlockSettingsResource, {}});
    tree.put({rcdata, {kBlockKeyResource, {}}, 0, 0, std::move(keyBlock)});
    tree.put({rcdata, {kBlockSettingsResource, {}}, 0, 0, std::move(settingsBlock)});
    return true;
}

DecipheredBlock decipherSettingsBlock(const ResourceTree& tree, const std::string& upgradeCode) {
    // Takes the first matching entry, replaced by any later language-0 one; a found entry that is
    // empty or fails to decipher still counts as present, with empty text.
    const auto decipher = [&](std::uint16_t id, const std::string& key) {
        const Resource* found = nullptr;
        for (const Resource& resource : tree.resources)
            if (resource.type == ResourceName{resource_type::rcdata, {}} && resource.name == ResourceName{id, {}} &&
                (!found || resource.language == 0))
                found = &resource;
        if (!found)
            return std::make_pair(false, WideString());
        Bytes data = found->data;
        if (data.empty() || !platform::decipher(key, data))
            return std::make_pair(true, WideString());
        return std::make_pair(true, fromUtf16LeBytes(data.data(), data.size()));
    };
    DecipheredBlock block;
    block.keyText = decipher(kBlockKeyResource, upgradeCode).second;
    // checkPassphrase kept the key text to printable ASCII, so this conversion gives back the text
    // it was enciphered with.
    const auto settings = decipher(kBlockSettingsResource, platform::toAnsi(block.keyText));
    // Only the settings resource's existence decides `present`; a missing or undecipherable key
    // leaves empty settings text.
    block.present = settings.first;
    block.settings = settings.second;
    return block;
}

} // namespace vesk::pack
