#pragma once

// Delivery to the application: every asynchronous result and stream item is
// one envelope posted to a port through the callback installed at start.

#include "external/tenlow/tenlow.h"
#include "external/tenlow/wire.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tenlowlib {

void installPost(TenlowPost post);
// Dropped when no callback is installed: nobody could receive it.
void post(int64_t port, const Bytes &envelope);

// Runs work on the library's own threads, in order of arrival per thread.
void runAsync(std::function<void()> work);
// Runs work on one thread of its own, strictly in order of arrival: for calls
// whose order matters (a later hot-key stream replaces an earlier one, the
// last set of keys wins).
void runInOrder(std::function<void()> work);

// Threads of the library that take work in order of arrival, started as
// work comes, up to a number; with a stack of the given size (0: the
// default). Never destroyed: work may still run while the process exits,
// and exiting does not wait for it.
class WorkerThreads
{
public:
    WorkerThreads(size_t maxThreads, size_t stackBytes);
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    void run(std::function<void()> work);

private:
    static void *threadMain(void *self);
    void loop();

    const size_t _maxThreads;
    const size_t _stackBytes;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    size_t _threads = 0;
    size_t _idle = 0;
};

} // namespace tenlowlib
