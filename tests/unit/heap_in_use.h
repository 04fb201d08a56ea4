// The bytes the program's heap holds at this moment, for tests that bound what a reader keeps.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VESK_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_SANITIZER_HEAP 1
#endif
#endif

#ifdef VESK_SANITIZER_HEAP
// The sanitizer's runtime serves this with GCC and Clang alike; GCC's packages ship no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vesk::testing {

inline std::size_t heapInUse() {
#ifdef VESK_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes(); // the sanitizer's allocator serves every block
#else
    const struct mallinfo2 info = mallinfo2(); // blocks in the arenas and blocks of their own mapping
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace vesk::testing
