#pragma once

// The end-to-end tests' one way of waiting: the event loop runs until
// `done` holds or the deadline passes, waking on a short tick to look again.
// Every wait ends on its condition; the deadline only stops a broken run.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace e2e {

constexpr int stepDeadlineMs = 60000;

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = stepDeadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace e2e
