/*
 * Fills a buffer from the kernel's random source with getrandom, asking again until every byte is
 * in.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace vesk::platform {

bool fillRandom(std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(data + done, size - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // A zero count, or any error other than EINTR, ends the fill as a failure.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace vesk::platform
