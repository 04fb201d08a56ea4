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
#include <sanitizer/allocator_interface.h>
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
