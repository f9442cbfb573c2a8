/*
 * Builds the argument buffer for the library's calls, writing each argument into a WireWriter in
 * the order of the parameters and handing out the finished bytes. A buffer carries no names or
 * type marks of its own making, so the order of the writes is the contract with the library. The
 * callers pass the result to Bridge, which copies it into memory of the library.
 */
#include "packages/tenlow/tenlow_arguments.h"

#include "packages/tenlow/wire.h"

namespace tenlow::arguments {

namespace {

// The values one after the other, each in its wire form.
template <class... T>
QByteArray encodeAll(const T &...values)
{
    // The fold over the comma operator runs left to right, so the parameter order of each caller
    // is the wire order. The C++ type of a value selects how it is written, so changing a
    // parameter's type can change the bytes.
    WireWriter w;
    (w.write(values), ...);
    return w.take();
}

} // namespace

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
    // Room for an 8-byte handle and a 4-byte count ahead of the payload, so that a large payload
    // need not regrow the buffer: 100 bytes of payload reserve 112.
    w.reserve(qsizetype(sizeof(quint64) + sizeof(quint32)) + payload.size());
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


QByteArray ropeBridgeOnly(quint64 rope)
{
    return encodeAll(rope);
}

QByteArray ropeBridgeIndex(quint64 rope, quint64 index)
{
    return encodeAll(rope, index);
}

QByteArray ropeBridgeRange(quint64 rope, quint64 start, quint64 end)
{
    return encodeAll(rope, start, end);
}

QByteArray guidesComputeViewport(quint64 rope, quint64 firstLine, quint64 lastLine, quint64 tabWidth)
{
    return encodeAll(rope, firstLine, lastLine, tabWidth);
}

QByteArray evaluateScript(const QString &script, const QString &config)
{
    return encodeAll(script, config);
}

QByteArray hotKeyEvents(qint64 sinkPort)
{
    WireWriter w;
    w.writeSink(sinkPort);
    return w.take();
}

QByteArray setHotKeys(const QList<HotKeySpec> &hotKeys)
{
    return encodeAll(hotKeys);
}

} // namespace tenlow::arguments
