#pragma once

// The gate every request of the application's HTTP clients passes before it
// leaves the program. Start-up closes it until the user has agreed to the
// disclaimer, so nothing goes online before that: a request made meanwhile
// waits at the gate, then goes out as it would have (its time limits start
// only then). The gate is open otherwise, in tools and tests as well.

#include <QObject>
#include <QPointer>

#include <QCoroTask>

class CancelToken;

class OutboundGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool isOpen() const { return _open; }
    void close();
    // Lets every waiting request go, each on a later turn of the event loop.
    void open();

    // At once while open; otherwise once the gate opens (true), or once
    // `token` is cancelled or ends first (false).
    [[nodiscard]] QCoro::Task<bool> pass(QPointer<CancelToken> token = {});

    // The requests waiting now.
    [[nodiscard]] int waiting() const { return _waiting; }

Q_SIGNALS:
    // The gate opened, or a waiting request's token was cancelled.
    void changed();

private:
    bool _open = true;
    int _waiting = 0;
};

// The process-wide gate, made on first use.
[[nodiscard]] OutboundGate &outboundGate();
