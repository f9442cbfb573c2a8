#include "packages/tenlow/tenlow_arguments.h"

#include "packages/tenlow/wire.h"

namespace tenlow::arguments {

QByteArray ipcServerBind(const QString &socketPath)
{
    WireWriter w;
    w.writeText(socketPath);
    return w.take();
}

QByteArray ipcServerClose(quint64 server)
{
    WireWriter w;
    w.writeHandle(server);
    return w.take();
}

QByteArray ipcServerEvents(quint64 server, qint64 sinkPort)
{
    WireWriter w;
    w.writeHandle(server);
    w.writeSink(sinkPort);
    return w.take();
}

QByteArray ipcServerSend(quint64 server, QByteArrayView payload)
{
    WireWriter w;
    w.writeHandle(server);
    w.writeBytes(payload);
    return w.take();
}

QByteArray ropeBridgeCreate(const QString &text)
{
    WireWriter w;
    w.writeText(text);
    return w.take();
}

QByteArray ropeBridgeInsert(quint64 rope, quint64 charIndex, const QString &text)
{
    WireWriter w;
    w.writeHandle(rope);
    w.writeU64(charIndex);
    w.writeText(text);
    return w.take();
}

} // namespace tenlow::arguments
