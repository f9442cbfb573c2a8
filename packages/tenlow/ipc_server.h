#pragma once

// The native library's Unix-socket message server: one client at a time,
// whole messages both ways. The owner disposes of it (or drops every copy)
// once it is closed.

#include "packages/tenlow/tenlow_handle.h"
#include "packages/tenlow/tenlow_records.h"
#include "packages/tenlow/tenlow_stream.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class IpcServer
{
public:
    // Binds and listens at the path (owner-only); fails with the library's
    // text (TenlowFailure), for one when the path holds something that is not
    // a socket of this user, which is left in place.
    [[nodiscard]] static QCoro::Task<IpcServer> bind(QString socketPath);

    // Stops listening and drops the client; the event stream ends.
    [[nodiscard]] QCoro::Task<> close() const;
    // `connected` per accepted client, `message` per whole message,
    // `disconnected` when the client goes, `failed` when the server does.
    // Subscribe right after `bind`: events from before are kept for it.
    [[nodiscard]] tenlow::TenlowStream<IpcEvent> events() const;
    // Hands one message to the connected client and returns at once; fails
    // with a text (TenlowFailure) when it cannot, as with no client.
    void send(const QByteArray &payload) const;

    // Releases the server's reference now; a later call fails.
    void dispose() { _handle.dispose(); }
    [[nodiscard]] bool isDisposed() const { return _handle.isDisposed(); }

private:
    explicit IpcServer(tenlow::TenlowHandle handle) : _handle(std::move(handle)) {}

    tenlow::TenlowHandle _handle;
};
