#include "pack/settings_block.h"
#include "pack/failure.h"

#include "config/settings_model.h"
#include "config/split_text.h"
#include "platform/cipher.h"
#include "platform/locale.h"
#include "platform/random.h"

#include <algorithm>
#include <set>

namespace vesk::pack {

namespace {

constexpr std::size_t kKeyTextLength = 32;

Bytes utf16LeBytes(const WideString& text) {
    Bytes bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
        appendU16(bytes, unit);
    return bytes;
}

struct KnownSection {
    const char16_t* name;
    std::vector<const char16_t*> keys; // empty: the section is read from the INI file only
};

const std::vector<KnownSection>& knownSections() {
    static const std::vector<KnownSection> sections = {
        {section::javaRuntimeEnvironment,
         {key::minimumVersion, key::maximumVersion, key::preferredVersions, key::jrePath, key::jvmType, key::jvmSource,
          key::vmProvider, key::modernRuntimeSearch, key::useJavaHome, key::mainClass, key::systemPath,
          key::libraryPath, key::virtualMachineParameters, key::downloadPage}},
        {section::application,
         {key::applicationType, key::singleInstance, key::failureCheck, key::overrideWorkingDir, key::pairProduct,
          key::pairReturnCode, key::embeddedJar, key::outputFile, key::errorFile, key::cmd}},
        {section::classPath, {key::classPath}},
        {section::productInformation, {}},
        {section::display, {}},
    };
    return sections;
}

const KnownSection* findSection(const WideString& name) {
    for (const KnownSection& section : knownSections())
        if (name == section.name)
            return &section;
    return nullptr;
}

// The same header rule as the launcher's parser: trimmed of blanks, it begins with "[" and ends
// with "]"; the name lies between the first "[" and the last "]", untrimmed.
bool headerName(const WideString& line, WideString& name) {
    const WideString trimmed = platform::trimmedOfSpace(line);
    if (trimmed.size() < 2 || trimmed.front() != u'[' || trimmed.back() != u']')
        return false;
    const std::size_t open = line.find(u'[');
    const std::size_t close = line.rfind(u']');
    name = line.substr(open + 1, close - open - 1);
    return true;
}

std::string quoted(const WideString& text) { return "\"" + toUtf8(text) + "\""; }

} // namespace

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

bool readSettingsText(const Bytes& file, WideString& text, std::string& error) {
    std::string utf8(file.begin(), file.end());
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8.erase(0, 3);
    if (utf8.size() >= 2 && ((utf8[0] == '\xFF' && utf8[1] == '\xFE') || (utf8[0] == '\xFE' && utf8[1] == '\xFF')))
        return fail(error, "the settings file is UTF-16: save it as UTF-8");
    const WideString converted = fromUtf8(utf8);
    if (toUtf8(converted) != utf8)
        return fail(error, "the settings file is not valid UTF-8");
    text.clear();
    text.reserve(converted.size() + converted.size() / 16);
    for (std::size_t i = 0; i < converted.size(); ++i) {
        const char16_t c = converted[i];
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

std::vector<std::string> settingsWarnings(const WideString& text) {
    std::vector<std::string> warnings;
    std::set<WideString> sectionsSeen;
    std::set<WideString> keysSeen;
    const KnownSection* current = nullptr;
    WideString currentName;
    bool inSection = false;
    bool shadowed = false; // a repeated header: lookups never reach its pairs
    StringList lines = splitText(text, u"\r\n");
    if (!lines.empty() && !lines.front().empty() && lines.front().front() == u'\xFEFF')
        lines.front().erase(0, 1);
    for (const WideString& line : lines) {
        if (line.empty())
            continue;
        WideString name;
        if (headerName(line, name)) {
            inSection = true;
            currentName = name;
            current = findSection(name);
            shadowed = !sectionsSeen.insert(name).second;
            if (shadowed)
                warnings.push_back("section " + quoted(name) +
                                   " appears again: the launcher reads only its first occurrence");
            else if (!current)
                warnings.push_back("section " + quoted(name) +
                                   " is not one the launcher reads (names are case-sensitive in the block)");
            else if (current->keys.empty())
                warnings.push_back("section " + quoted(name) +
                                   " is read from the INI file only, never from the built-in block");
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (!inSection || equals == WideString::npos) {
            if (!platform::trimmedOfSpace(line).empty())
                warnings.push_back("line " + quoted(line) + " is ignored: " +
                                   (inSection ? "it has no \"=\"" : "it comes before the first section"));
            continue;
        }
        if (shadowed || !current || current->keys.empty())
            continue;
        const WideString key = platform::trimmedOfSpace(WideView(line).substr(0, equals));
        const bool known =
            std::any_of(current->keys.begin(), current->keys.end(), [&](const char16_t* k) { return key == k; });
        if (!known)
            warnings.push_back("key " + quoted(key) + " in section " + quoted(currentName) +
                               " is not one the launcher reads (names are case-sensitive in the block)");
        else if (!keysSeen.insert(currentName + u'\n' + key).second)
            warnings.push_back("key " + quoted(key) + " in section " + quoted(currentName) +
                               " appears again: the launcher reads only its first value");
    }
    return warnings;
}

bool makeKeyText(std::string& keyText, std::string& error) {
    // Printable ASCII without the blank and the quote; rejection sampling keeps the choice uniform.
    static constexpr char kAlphabet[] = "!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                        "abcdefghijklmnopqrstuvwxyz{|}~";
    constexpr std::size_t kAlphabetSize = sizeof kAlphabet - 1;
    constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    keyText.clear();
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
    Bytes keyBlock = utf16LeBytes(fromUtf8(keyText));
    Bytes settingsBlock = utf16LeBytes(settings);
    if (!platform::encipher(upgradeCode, keyBlock) || !platform::encipher(keyText, settingsBlock))
        return fail(error, "the settings block could not be enciphered (the system's cryptographic provider failed)");
    const ResourceName rcdata{resource_type::rcdata, {}};
    tree.remove(rcdata, {kBlockKeyResource, {}});
    tree.remove(rcdata, {kBlockSettingsResource, {}});
    tree.put({rcdata, {kBlockKeyResource, {}}, 0, 0, std::move(keyBlock)});
    tree.put({rcdata, {kBlockSettingsResource, {}}, 0, 0, std::move(settingsBlock)});
    return true;
}

DecipheredBlock decipherSettingsBlock(const ResourceTree& tree, const std::string& upgradeCode) {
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
    const auto settings = decipher(kBlockSettingsResource, platform::toAnsi(block.keyText));
    block.present = settings.first;
    block.settings = settings.second;
    return block;
}

} // namespace vesk::pack
