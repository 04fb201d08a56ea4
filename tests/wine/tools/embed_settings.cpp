// Writes a built-in settings block into an executable, the way a packaging step would:
//
//   embed_settings <exe> <upgrade code> <key text> <settings file> [--lang <LANGID>]
//
// RCDATA 9000 holds the key text (UTF-16LE) enciphered with the ANSI upgrade code, RCDATA 8000
// the settings text (UTF-16LE) enciphered with the ANSI key text. The settings file is UTF-8 and
// its line ends are kept as written, so a test controls exactly what the launcher parses.
// The resources go in under the neutral language unless --lang names another (decimal or 0x hex).

#include "core/text.h"
#include "platform/cipher.h"
#include "platform/locale.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr WORD kBuiltInKeyResource = 9000;
constexpr WORD kBuiltInSettingsResource = 8000;

Bytes utf16LeBytes(const vesk::WideString& text) {
    Bytes bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

bool enciphered(const vesk::WideString& passphrase, const vesk::WideString& text, Bytes& out) {
    out = utf16LeBytes(text);
    return vesk::platform::encipher(vesk::platform::toAnsi(passphrase), out);
}

class ResourceUpdate {
  public:
    explicit ResourceUpdate(const wchar_t* exe) : handle_(BeginUpdateResourceW(exe, FALSE)) {}
    ResourceUpdate(const ResourceUpdate&) = delete;
    ResourceUpdate& operator=(const ResourceUpdate&) = delete;
    ~ResourceUpdate() {
        if (handle_)
            EndUpdateResourceW(handle_, TRUE);
    }

    explicit operator bool() const { return handle_ != nullptr; }
    bool put(WORD id, WORD language, Bytes& data) {
        return UpdateResourceW(handle_, RT_RCDATA, MAKEINTRESOURCEW(id), language, data.data(),
                               static_cast<DWORD>(data.size()));
    }
    bool commit() { return EndUpdateResourceW(std::exchange(handle_, nullptr), FALSE); }

  private:
    HANDLE handle_;
};

int fail(const char* what) {
    std::fprintf(stderr, "embed_settings: %s (error %lu)\n", what, GetLastError());
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 && !(argc == 7 && std::wcscmp(argv[5], L"--lang") == 0)) {
        std::fprintf(stderr,
                     "usage: embed_settings <exe> <upgrade code> <key text> <settings file> [--lang <LANGID>]\n");
        return 2;
    }
    const WORD language = argc == 7 ? static_cast<WORD>(std::wcstoul(argv[6], nullptr, 0)) : 0;
    const vesk::WideString upgradeCode = reinterpret_cast<const char16_t*>(argv[2]);
    const vesk::WideString keyText = reinterpret_cast<const char16_t*>(argv[3]);

    std::ifstream file(argv[4], std::ios::binary);
    if (!file)
        return fail("cannot read the settings file");
    const std::string utf8((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const vesk::WideString settings = vesk::fromUtf8(utf8);

    Bytes keyBlock, settingsBlock;
    if (!enciphered(upgradeCode, keyText, keyBlock) || !enciphered(keyText, settings, settingsBlock))
        return fail("no cipher key could be made");

    ResourceUpdate update(argv[1]);
    if (!update)
        return fail("BeginUpdateResourceW failed");
    if (!update.put(kBuiltInKeyResource, language, keyBlock) ||
        !update.put(kBuiltInSettingsResource, language, settingsBlock))
        return fail("UpdateResourceW failed");
    if (!update.commit())
        return fail("EndUpdateResourceW failed");
    return 0;
}
