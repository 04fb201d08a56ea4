// Appending a jar for "Embedded Jar": the end record and the central directory of an outside zip
// file. Beyond not crashing, a refusal leaves the image as it was, and an accepted jar follows the
// image whole, with at most one byte more of comment, to an even length where the comment allows.
#include "pack/bytes.h"
#include "pack/embedded_jar.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using vesk::pack::Bytes;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes jar(data, data + size);
    // The image's length comes from the input too, so both sides of the padding rule are reached.
    const Bytes before(size > 0 && (data[0] & 1) ? 513 : 512, 0x4D);
    Bytes image = before;
    std::string error;
    if (!vesk::pack::appendEmbeddedJar(image, jar, error)) {
        require(image == before && !error.empty());
        return 0;
    }
    require(image.size() == before.size() + jar.size() || image.size() == before.size() + jar.size() + 1);
    require(std::equal(before.begin(), before.end(), image.begin()));
    const std::size_t end = image.size() - before.size();
    const bool padded = end == jar.size() + 1;
    // Only the comment length of the end record (the last two bytes before the comment) may differ.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < jar.size(); ++i)
        differing += image[before.size() + i] != jar[i];
    require(padded ? differing <= 2 && image.back() == 0 : differing == 0);
    require(image.size() % 2 == 0 || !padded);
    return 0;
}
