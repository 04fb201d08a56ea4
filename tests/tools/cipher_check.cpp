// Enciphers and deciphers a table of cases with this build's platform cipher, so that the host
// implementation can be compared byte for byte with the system's own provider.
//
// Input (stdin, or the file named by the first argument): one case a line, "<key hex> <data hex>",
// where "-" stands for no bytes. Output: one line a case, "<enciphered hex> <deciphered hex>",
// the second being the enciphered bytes deciphered again; "error" when the call reports failure.
// The Windows tool compiles this same file.

#include "platform/cipher.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> parseHex(const std::string& text) {
    if (text == "-")
        return Bytes{};
    if (text.size() % 2 != 0)
        return std::nullopt;
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    if (bytes.empty())
        return "-";
    std::string hex;
    char pair[3];
    for (auto byte : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}

int run(std::istream& input) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string keyHex, dataHex;
        fields >> keyHex >> dataHex;
        const auto key = parseHex(keyHex);
        const auto data = parseHex(dataHex);
        if (!key || !data) {
            std::cerr << "line " << lineNumber << ": expected \"<key hex> <data hex>\"\n";
            return 2;
        }
        const std::string passphrase(key->begin(), key->end());
        Bytes enciphered = *data;
        if (!vesk::platform::encipher(passphrase, enciphered)) {
            std::cout << "error error\n";
            continue;
        }
        Bytes deciphered = enciphered;
        const bool decipheredOk = vesk::platform::decipher(passphrase, deciphered);
        std::cout << toHex(enciphered) << ' ' << (decipheredOk ? toHex(deciphered) : "error") << '\n';
    }
    std::cout.flush();
    return 0;
}

template <typename Char> int runMain(int argc, Char** argv) {
    if (argc < 2)
        return run(std::cin);
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "cannot open the case file\n";
        return 2;
    }
    return run(file);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return runMain(argc, argv); }
#else
int main(int argc, char** argv) { return runMain(argc, argv); }
#endif
