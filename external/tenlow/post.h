#pragma once

// Delivery to the application: every asynchronous result and stream item is
// one envelope posted to a port through the callback installed at start.

#include "external/tenlow/tenlow.h"
#include "external/tenlow/wire.h"

#include <functional>

namespace tenlowlib {

void installPost(TenlowPost post);
// Dropped when no callback is installed: nobody could receive it.
void post(int64_t port, const Bytes &envelope);

// Runs work on the library's own threads, in order of arrival per thread.
void runAsync(std::function<void()> work);

} // namespace tenlowlib
