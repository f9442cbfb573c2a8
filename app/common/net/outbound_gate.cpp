#include "app/common/net/outbound_gate.h"

#include "app/common/net/http_client.h"

#include <QCoreApplication>

#include <QCoroSignal>

void OutboundGate::close()
{
    _open = false;
}

void OutboundGate::open()
{
    if (_open)
        return;
    _open = true;
    emit changed();
}

QCoro::Task<bool> OutboundGate::pass(QPointer<CancelToken> token)
{
    if (_open)
        co_return true;
    ++_waiting;
    // A token that ended has cancelled.
    const bool hasToken = !token.isNull();
    while (!_open && !(hasToken && (!token || token->isCancelled()))) {
        QObject watch;
        if (token)
            connect(token, &CancelToken::cancelled, &watch, [this] { emit changed(); });
        co_await qCoro(this, &OutboundGate::changed);
    }
    --_waiting;
    co_return _open;
}

OutboundGate &outboundGate()
{
    // Never destroyed: requests may still wait on it while the process ends.
    // Its waiters resume on the event loop's thread, wherever it was made.
    static OutboundGate *const gate = [] {
        auto *made = new OutboundGate;
        if (const QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *gate;
}
