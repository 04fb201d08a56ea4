// Zip archives made by hand for the tests of what reads and writes them: stored entries, with
// a prefix and a comment where a test needs them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vesk::testing {

namespace zip_fixture {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A stored (uncompressed) archive of the given files, with `prefix` in front of it and its
// offsets counted from the archive's own start, the way a self-extracting archive records them.
inline Bytes zipOf(const std::vector<std::pair<std::string, std::string>>& files, const std::string& prefix = "",
                   const std::string& comment = "") {
    Bytes archive(prefix.begin(), prefix.end());
    Bytes directory;
    for (const auto& [name, content] : files) {
        const std::uint32_t localOffset = static_cast<std::uint32_t>(archive.size() - prefix.size());
        put32(archive, 0x04034b50);
        for (std::uint32_t field : {20u, 0u, 0u, 0u, 0u})
            put16(archive, field);
        put32(archive, 0); // crc: not checked here
        put32(archive, static_cast<std::uint32_t>(content.size()));
        put32(archive, static_cast<std::uint32_t>(content.size()));
        put16(archive, static_cast<std::uint32_t>(name.size()));
        put16(archive, 0);
        archive.insert(archive.end(), name.begin(), name.end());
        archive.insert(archive.end(), content.begin(), content.end());

        put32(directory, 0x02014b50);
        for (std::uint32_t field : {20u, 20u, 0u, 0u, 0u, 0u})
            put16(directory, field);
        put32(directory, 0);
        put32(directory, static_cast<std::uint32_t>(content.size()));
        put32(directory, static_cast<std::uint32_t>(content.size()));
        put16(directory, static_cast<std::uint32_t>(name.size()));
        for (std::uint32_t field : {0u, 0u, 0u, 0u})
            put16(directory, field);
        put32(directory, 0);
        put32(directory, localOffset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(archive.size() - prefix.size());
    archive.insert(archive.end(), directory.begin(), directory.end());
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(files.size()));
    put16(archive, static_cast<std::uint32_t>(files.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, static_cast<std::uint32_t>(comment.size()));
    archive.insert(archive.end(), comment.begin(), comment.end());
    return archive;
}

} // namespace zip_fixture

using zip_fixture::zipOf;

} // namespace vesk::testing
