#pragma once

// The argument buffers of the library's functions, one encoder per function,
// arguments in wire order. A handle argument is the address of an object
// that holds one reference added for the call.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tenlow::arguments {

[[nodiscard]] QByteArray ipcServerBind(const QString &socketPath);
[[nodiscard]] QByteArray ipcServerClose(quint64 server);
[[nodiscard]] QByteArray ipcServerEvents(quint64 server, qint64 sinkPort);
[[nodiscard]] QByteArray ipcServerSend(quint64 server, QByteArrayView payload);
[[nodiscard]] QByteArray ropeBridgeCreate(const QString &text);
[[nodiscard]] QByteArray ropeBridgeInsert(quint64 rope, quint64 charIndex, const QString &text);

} // namespace tenlow::arguments
