// The Linux launcher runs on the C library of the distributions in use (glibc 2.34: Ubuntu 22.04,
// RHEL 9). The C++ runtime linked into it would raise that floor to 2.36 for one function,
// arc4random, which std::random_device may call and the launcher never does: the link takes this
// one in its place (-Wl,--wrap=arc4random), over getrandom, which glibc has had since 2.25.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/random.h>

extern "C" std::uint32_t __wrap_arc4random() {
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t done = 0;
    while (done < sizeof value) {
        const ssize_t got = getrandom(bytes + done, sizeof value - done, 0);
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (got < 0 && errno != EINTR)
            std::abort(); // as arc4random itself does when the kernel gives no randomness
    }
    return value;
}
