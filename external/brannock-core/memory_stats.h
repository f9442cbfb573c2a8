#pragma once

// The process's memory figures: resident set and stack from /proc/self/status,
// heap in use and idle from the C library's allocator.

#include "external/brannock-core/json_types.h"

namespace brannock {

// {"rss", "heapInuse", "heapIdle", "stackInuse", "runtimeOther"}, in bytes.
[[nodiscard]] Json memoryStats();

// Hands free heap pages back to the system.
void releaseMemory();

} // namespace brannock
