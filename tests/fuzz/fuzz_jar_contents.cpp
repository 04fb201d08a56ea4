// What vesk-pack check reads of an application's jars: the central directory, an entry's bytes
// (stored or deflated) and a class file's methods, each on any input. Beyond not crashing, an
// entry decodes to the size its directory says, never beyond the limit.
#include "pack/bytes.h"
#include "pack/class_file.h"
#include "pack/inflate.h"
#include "pack/jar_contents.h"

#include <cstddef>
#include <cstdint>

namespace {

using vesk::pack::Bytes;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

constexpr std::size_t kLimit = 64 * 1024;
// The check reads two entries of a jar; the first entries stand for them.
constexpr std::size_t kEntries = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    vesk::pack::readClassFile(file);
    if (const auto raw = vesk::pack::inflate(data, size, kLimit))
        require(raw->size() <= kLimit);
    const auto entries = vesk::pack::jarEntries(file);
    if (!entries)
        return 0;
    for (std::size_t i = 0; i < entries->size() && i < kEntries; ++i) {
        const vesk::pack::JarEntry& entry = (*entries)[i];
        const auto bytes = vesk::pack::jarEntryData(file, entry, kLimit);
        if (!bytes)
            continue;
        require(bytes->size() <= kLimit && bytes->size() == entry.size);
        vesk::pack::readClassFile(*bytes);
    }
    return 0;
}
