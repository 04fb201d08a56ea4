// The built-in settings block as the packaging tool meets it: a settings file's text (UTF-8, its
// line ends, the warnings about what the launcher never reads, what `check` finds in it) and a
// block's two stages deciphered as the launcher does, with any key text and any settings text,
// shown as `show` shows them. Beyond not crashing, every text the tool accepts comes back
// unchanged from the block it writes, and nothing shown keeps a control character.
#include "config/built_in_settings.h"
#include "core/visible_text.h"
#include "pack/configuration_check.h"
#include "pack/settings_block.h"
#include "platform/cipher.h"
#include "platform/locale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk;
using namespace vesk::pack;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

constexpr const char* kUpgradeCode = "{FUZZ-UPGRADE-CODE}";

// What the tool writes of a text holds no C0 or C1 control and no DEL.
void requireVisible(const std::string& text) {
    const std::string shown = visibleText(text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        require(c >= 0x20 && c != 0x7F);
        require(!(c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) <= 0x9F));
    }
}

void showLikeTheTool(const WideString& text) {
    for (const Finding& warning : settingsWarnings(text, "settings.ini"))
        requireVisible(findingText(warning));
    // The same text as `check --settings` reads it: its values, VM options and sizes too.
    CheckInput input;
    input.settingsText = text;
    input.settingsName = "settings.ini";
    for (const Finding& finding : checkConfiguration(input))
        requireVisible(findingText(finding));
    requireVisible(toUtf8(text));
    const BuiltInSettings settings(text);
    settings.lookup(u"Java Runtime Environment", u"Main Class");
}

// A settings file as `build --settings` reads it, stored and deciphered again.
void settingsFile(const Bytes& file) {
    WideString text;
    std::string error;
    if (!readSettingsText(file, text, error)) {
        require(!error.empty());
        return;
    }
    showLikeTheTool(text);
    ResourceTree tree;
    require(putSettingsBlock(tree, text, kUpgradeCode, "fuzz-key", error));
    const DecipheredBlock block = decipherSettingsBlock(tree, kUpgradeCode);
    require(block.present && block.keyText == u"fuzz-key" && block.settings == text);
}

// A block made elsewhere: the first stage holds whatever key text the input gives (its first
// byte says how long), the second whatever settings text follows, both UTF-16LE.
void foreignBlock(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return;
    const std::size_t keyLength = std::min<std::size_t>(data[0], size - 1);
    Bytes keyBlock(data + 1, data + 1 + keyLength);
    Bytes settingsBlock(data + 1 + keyLength, data + size);
    const WideString keyText = fromUtf16LeBytes(keyBlock.data(), keyBlock.size());
    const WideString settingsText = fromUtf16LeBytes(settingsBlock.data(), settingsBlock.size());
    require(platform::encipher(kUpgradeCode, keyBlock));
    require(platform::encipher(platform::toAnsi(keyText), settingsBlock));
    ResourceTree tree;
    const ResourceName rcdata{resource_type::rcdata, {}};
    tree.put({rcdata, {kBlockKeyResource, {}}, 0, 0, keyBlock});
    tree.put({rcdata, {kBlockSettingsResource, {}}, 0, 0, settingsBlock});
    const DecipheredBlock block = decipherSettingsBlock(tree, kUpgradeCode);
    require(block.present && block.keyText == keyText && block.settings == settingsText);
    showLikeTheTool(block.settings);
    showLikeTheTool(block.keyText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settingsFile(Bytes(data, data + size));
    foreignBlock(data, size); // any UTF-16 text, lone surrogates included
    return 0;
}
