#pragma once

// The process's termination signal (SIGTERM) as an event on the loop.

#include <QObject>

class QSocketNotifier;

// Delivers SIGTERM on the event loop: the signal handler only writes a byte
// into a pipe, whose reading end wakes the loop. One per process; while it
// lives SIGTERM no longer ends the process by itself.
class TerminateSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminateSignals(QObject *parent = nullptr);
    ~TerminateSignals() override;

    // Takes SIGTERM over from the start of the process, before the event
    // loop or this object exist: a signal then waits in the pipe and is
    // delivered once one is made. Idempotent.
    static void catchEarly();

    // True once when a request came while nobody listened (a SIGTERM during
    // start-up): its listener runs it when it arrives.
    [[nodiscard]] bool takePending();

signals:
    // Once per wake-up: signals that arrive together are one request.
    void terminateRequested();

private:
    void drain();

    QSocketNotifier *_notifier = nullptr;
    bool _pending = false;
};
