// Answers profile queries through platform::readProfileString and platform::writeProfileString, one output
// line per query, so that the Windows build (under Wine) and the host build can be compared on the same
// files. The Windows tool compiles this same file. With --settings first, reads go through the launcher's
// INI reader (IniFileSettings, one per file for the whole run), which skips the keys a section's list of
// names rules out: its answers must be those of the plain reads. Writes then stand for another program's:
// they go past the reader, which must still see what they add.
//
// The query file is UTF-8, one query a line, fields separated by tabs (so no field holds a tab):
//   file <TAB> section <TAB> key              prints "r:" and the value's UTF-8 bytes in hex
//   file <TAB> section <TAB> key <TAB> value  writes the value and prints "w:1" or "w:0"
#include "config/settings_store.h"
#include "platform/profile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

int run(const std::filesystem::path& queries, bool throughSettings) {
    std::map<vesk::WideString, vesk::IniFileSettings> readers;
    std::ifstream in(queries, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read the query file\n");
        return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitFields(line);
        if (fields.size() == 3) {
            const vesk::WideString file = vesk::fromUtf8(fields[0]);
            const vesk::WideString section = vesk::fromUtf8(fields[1]);
            const vesk::WideString key = vesk::fromUtf8(fields[2]);
            const vesk::WideString value = throughSettings
                                               ? readers.try_emplace(file, file).first->second.getValue(section, key)
                                               : vesk::platform::readProfileString(file, section, key);
            std::printf("r:%s\n", hex(vesk::toUtf8(value)).c_str());
        } else if (fields.size() == 4) {
            bool written = vesk::platform::writeProfileString(vesk::fromUtf8(fields[0]), vesk::fromUtf8(fields[1]),
                                                              vesk::fromUtf8(fields[2]), vesk::fromUtf8(fields[3]));
            std::printf("w:%d\n", written ? 1 : 0);
        } else {
            std::fprintf(stderr, "malformed query: %s\n", line.c_str());
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    const bool throughSettings = argc == 3 && std::filesystem::path(argv[1]) == "--settings";
    if (argc != 2 && !throughSettings) {
        std::fprintf(stderr, "usage: ini_read [--settings] <query file>\n");
        return 2;
    }
    return run(std::filesystem::path(argv[argc - 1]), throughSettings);
}
