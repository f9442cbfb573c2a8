#pragma once

// The requests of the application's HTTP clients that have not ended yet,
// over the whole process. A request counts from the moment it is sent (also
// while it waits at the outbound gate) until its task ends with an answer or
// a failure; the coroutine that awaited it resumes in that same turn of the
// event loop, so whoever wakes on `idle` from the event loop finds every
// answer already handled up to its next wait. It serves where an answer is
// to be dropped and nothing else would show that it has arrived. Requests
// are made on the event loop's thread, and the count is kept there.

#include <QObject>

namespace http_client_detail {
class InFlight;
}

class HttpActivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] int inFlight() const { return _inFlight; }
    [[nodiscard]] bool isIdle() const { return _inFlight == 0; }

Q_SIGNALS:
    // The last request in flight ended.
    void idle();

private:
    friend class http_client_detail::InFlight;
    int _inFlight = 0;
};

// The process-wide count, made on first use.
[[nodiscard]] HttpActivity &httpActivity();
