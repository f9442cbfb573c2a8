#include "external/tenlow/post.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tenlowlib {

namespace {

std::atomic<TenlowPost> installed{nullptr};

// A few threads for asynchronous calls. Never destroyed: a call may still be
// running while the process exits, and exiting does not wait for it.
class Workers
{
public:
    void run(std::function<void()> work)
    {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(work));
            if (_threads.size() < threadCount && _idle == 0)
                _threads.emplace_back([this] { loop(); });
        }
        _wake.notify_one();
    }

private:
    static constexpr size_t threadCount = 4;

    void loop()
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            ++_idle;
            _wake.wait(lock, [this] { return !_queue.empty(); });
            --_idle;
            auto work = std::move(_queue.front());
            _queue.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    std::vector<std::thread> _threads;
    size_t _idle = 0;
};

Workers &workers()
{
    static auto *instance = new Workers;
    return *instance;
}

} // namespace

void installPost(TenlowPost post)
{
    installed.store(post);
}

void post(int64_t port, const Bytes &envelope)
{
    if (const TenlowPost callback = installed.load())
        callback(port, envelope.data(), int32_t(envelope.size()));
}

void runAsync(std::function<void()> work)
{
    workers().run(std::move(work));
}

} // namespace tenlowlib
