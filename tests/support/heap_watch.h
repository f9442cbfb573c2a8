#pragma once

// The live heap of the test process and a leak check on demand: through the
// sanitizer's allocator in sanitizer builds, through glibc otherwise (where
// no leak check runs).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define LARKMOOR_HEAP_WATCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKMOOR_HEAP_WATCH_SANITIZED 1
#endif
#endif

#ifdef LARKMOOR_HEAP_WATCH_SANITIZED
#include <sanitizer/lsan_interface.h>
// Part of the sanitizer runtime; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace heapwatch {

// Bytes allocated and not yet freed.
[[nodiscard]] inline std::size_t liveBytes()
{
#ifdef LARKMOOR_HEAP_WATCH_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Whether LeakSanitizer finds memory that nothing points to any more (it
// prints what it found); false where it does not run.
[[nodiscard]] inline bool leaksFound()
{
#ifdef LARKMOOR_HEAP_WATCH_SANITIZED
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

} // namespace heapwatch
