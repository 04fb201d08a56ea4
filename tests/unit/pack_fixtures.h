// The real launchers of the Windows builds, and small images made from them, for the packaging
// tests.
#pragma once

#include "pack/bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vesk::testing {

inline pack::Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return pack::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const pack::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Both launcher builds: the product (i686) and the x86-64 build.
inline const char* const kLaunchers[] = {VESK_LAUNCHER_I686, VESK_LAUNCHER_X86_64};

// The launcher's bytes; skips the test where this build made no Windows launchers.
#define VESK_LAUNCHER_OR_SKIP(bytes, path)                                                                             \
    if (!std::filesystem::exists(path))                                                                                \
        GTEST_SKIP() << path << " is not built here";                                                                  \
    const pack::Bytes bytes = ::vesk::testing::readBytes(path)

// A PE32+ image of headers and one section, .rsrc at 0x1000, whose raw data is `resources` (the
// resource directory spans all of it); no entry point and no other table.
inline pack::Bytes imageWithResources(const pack::Bytes& resources) {
    constexpr std::size_t optional = 64 + 4 + 20, sectionHeader = optional + 240, headers = 0x200;
    const std::uint32_t raw = static_cast<std::uint32_t>(pack::alignUp(resources.size(), 0x200));
    pack::Bytes image(headers, 0);
    image[0] = 'M';
    image[1] = 'Z';
    pack::writeU32(image, 0x3C, 64);
    pack::writeU32(image, 64, 0x00004550);
    pack::writeU16(image, 68, 0x8664);
    pack::writeU16(image, 70, 1);           // one section
    pack::writeU16(image, 84, 240);         // the optional header's size
    pack::writeU16(image, 86, 0x0022);      // executable, large-address aware
    pack::writeU16(image, optional, 0x20B); // PE32+
    pack::writeU32(image, optional + 8, raw);
    pack::writeU32(image, optional + 32, 0x1000); // section alignment
    pack::writeU32(image, optional + 36, 0x200);  // file alignment
    pack::writeU32(image, optional + 56, static_cast<std::uint32_t>(0x1000 + pack::alignUp(raw, 0x1000)));
    pack::writeU32(image, optional + 60, headers);
    pack::writeU16(image, optional + 68, 2); // GUI
    pack::writeU32(image, optional + 108, 16);
    pack::writeU32(image, optional + 112 + 2 * 8, 0x1000);
    pack::writeU32(image, optional + 112 + 2 * 8 + 4, static_cast<std::uint32_t>(resources.size()));
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, image.begin() + sectionHeader);
    pack::writeU32(image, sectionHeader + 8, raw);
    pack::writeU32(image, sectionHeader + 12, 0x1000);
    pack::writeU32(image, sectionHeader + 16, raw);
    pack::writeU32(image, sectionHeader + 20, headers);
    pack::writeU32(image, sectionHeader + 36, 0x40000040);
    image.insert(image.end(), resources.begin(), resources.end());
    image.resize(headers + raw, 0);
    return image;
}

// A resource directory table of `entries` (name or id field, target field), the named ones first.
inline pack::Bytes resourceTable(std::uint16_t named,
                                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    pack::Bytes table(12, 0);
    pack::appendU16(table, named);
    pack::appendU16(table, static_cast<std::uint16_t>(entries.size() - named));
    for (const auto& [name, target] : entries) {
        pack::appendU32(table, name);
        pack::appendU32(table, target);
    }
    return table;
}

// A resource directory whose root's `count` entries all name the same type table, whose `count`
// entries all name the same empty table: a reader that follows every path visits count squared
// entries.
inline pack::Bytes sharedResourceTables(std::uint16_t count) {
    constexpr std::uint32_t kTable = 0x80000000;
    const std::uint32_t typeTable = 16 + count * 8u, emptyTable = typeTable + 16 + count * 8u;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> root, types;
    for (std::uint32_t i = 1; i <= count; ++i) {
        root.emplace_back(i, kTable | typeTable);
        types.emplace_back(i, kTable | emptyTable);
    }
    pack::Bytes section = resourceTable(0, root);
    const pack::Bytes typeBytes = resourceTable(0, types), empty = resourceTable(0, {});
    section.insert(section.end(), typeBytes.begin(), typeBytes.end());
    section.insert(section.end(), empty.begin(), empty.end());
    return section;
}

} // namespace vesk::testing
