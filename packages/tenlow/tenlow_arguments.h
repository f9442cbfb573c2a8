#pragma once

// The argument buffers of the library's functions, one encoder per function,
// arguments in wire order. A handle argument is the address of an object
// that holds one reference added for the call.

#include "packages/tenlow/tenlow_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace tenlow::arguments {

[[nodiscard]] QByteArray ipcServerBind(const QString &socketPath);
[[nodiscard]] QByteArray ipcServerClose(quint64 server);
[[nodiscard]] QByteArray ipcServerEvents(quint64 server, qint64 sinkPort);
[[nodiscard]] QByteArray ipcServerSend(quint64 server, QByteArrayView payload);
[[nodiscard]] QByteArray ropeBridgeCreate(const QString &text);
[[nodiscard]] QByteArray ropeBridgeInsert(quint64 rope, quint64 charIndex, const QString &text);
// The rope's functions of one handle, or of a handle and one or two indices.
[[nodiscard]] QByteArray ropeBridgeOnly(quint64 rope);
[[nodiscard]] QByteArray ropeBridgeIndex(quint64 rope, quint64 index);
[[nodiscard]] QByteArray ropeBridgeRange(quint64 rope, quint64 start, quint64 end);
[[nodiscard]] QByteArray guidesComputeViewport(quint64 rope, quint64 firstLine, quint64 lastLine, quint64 tabWidth);
[[nodiscard]] QByteArray evaluateScript(const QString &script, const QString &config);
[[nodiscard]] QByteArray hotKeyEvents(qint64 sinkPort);
[[nodiscard]] QByteArray setHotKeys(const QList<HotKeySpec> &hotKeys);

} // namespace tenlow::arguments
