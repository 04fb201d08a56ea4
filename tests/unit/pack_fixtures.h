// The real launchers of the Windows builds, and small images made from them, for the packaging
// tests.
#pragma once

#include "pack/bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace vesk::testing
