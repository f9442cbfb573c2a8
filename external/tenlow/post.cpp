/*
 * Hands envelopes to the installed callback and runs queued work on detached threads. runAsync()
 * shares four threads, runInOrder() has a single one, and both go through WorkerThreads. run()
 * queues work and wakes a thread, and loop() takes it.
 */
#include "external/tenlow/post.h"

#include <atomic>
#include <cstdlib>

#include <pthread.h>

namespace tenlowlib {

namespace {

std::atomic<TenlowPost> installed{nullptr};

// A few threads for asynchronous calls.
WorkerThreads &workers()
{
    static auto *instance = new WorkerThreads(4, 0);
    return *instance;
}

} // namespace

void installPost(TenlowPost post)
{
    installed.store(post);
}

void post(int64_t port, const Bytes &envelope)
{
    // Loaded once, so the pointer tested is the pointer called.
    if (const TenlowPost callback = installed.load())
        callback(port, envelope.data(), int32_t(envelope.size()));
}

void runAsync(std::function<void()> work)
{
    workers().run(std::move(work));
}

void runInOrder(std::function<void()> work)
{
    // With one thread an item starts only after the one before it has returned.
    static auto *serial = new WorkerThreads(1, 0);
    serial->run(std::move(work));
}

WorkerThreads::WorkerThreads(size_t maxThreads, size_t stackBytes) : _maxThreads(maxThreads), _stackBytes(stackBytes)
{
}

void WorkerThreads::run(std::function<void()> work)
{
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(work));
        // A thread is added only when none is waiting and the limit allows it, and threads once
        // started stay.
        if (_threads < _maxThreads && _idle == 0) {
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            if (_stackBytes > 0)
                pthread_attr_setstacksize(&attributes, _stackBytes);
            pthread_t thread;
            if (pthread_create(&thread, &attributes, &WorkerThreads::threadMain, this) != 0)
                std::abort();
            pthread_attr_destroy(&attributes);
            ++_threads;
        }
    }
    _wake.notify_one();
}

void *WorkerThreads::threadMain(void *self)
{
    static_cast<WorkerThreads *>(self)->loop();
    return nullptr;
}

void WorkerThreads::loop()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        ++_idle;
        // The condition is tested before waiting, so work queued before the thread got here is not
        // missed.
        _wake.wait(lock, [this] { return !_queue.empty(); });
        --_idle;
        auto work = std::move(_queue.front());
        _queue.pop_front();
        // Work runs unlocked, so it may itself call run() and other threads can take items
        // meanwhile.
        lock.unlock();
        work();
        lock.lock();
    }
}

} // namespace tenlowlib
