#include "platform/posix/image_rcdata.h"

#include <cstdlib>

// Any bytes as a launcher's image: the built-in block's resources are found or not, and what is
// found lies within the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string image(reinterpret_cast<const char*>(data), size);
    for (const std::uint32_t id : {8000u, 9000u})
        if (vesk::platform::imageRcData(image, id).size() > size)
            std::abort();
    return 0;
}
