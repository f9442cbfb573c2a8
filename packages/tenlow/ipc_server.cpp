/*
 * Drives the native message server through an owned handle. Binding yields the handle, and each
 * later call takes a lease on it and passes the leased address to the library. Closing and
 * disposing are separate steps: close asks the library to stop the server, while the handle stays
 * held until it is disposed of.
 */
#include "packages/tenlow/ipc_server.h"

#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_bridge.h"

QCoro::Task<IpcServer> IpcServer::bind(QString socketPath)
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    const QByteArray envelope =
        co_await bridge.callAsync(tenlow::FunctionId::ipcServerBind, tenlow::arguments::ipcServerBind(socketPath));
    // Decoding throws on a failed bind, so an IpcServer is only ever built around a handle the
    // library has returned.
    co_return IpcServer(
        tenlow::decodeEnvelope(envelope, tenlow::FailureValue::text, [](tenlow::WireReader &reader) {
            return tenlow::TenlowHandle::adopt(tenlow::HandleType::ipcServer, reader.readHandle().address);
        }));
}

QCoro::Task<> IpcServer::close() const
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    // The member is used only before the wait; after it the coroutine works with its own locals.
    tenlow::HandleLease lease = _handle.lease();
    const QByteArray arguments = tenlow::arguments::ipcServerClose(lease.address());
    const QByteArray envelope = co_await bridge.callAsync(tenlow::FunctionId::ipcServerClose, arguments, &lease);
    tenlow::decodeEnvelope(envelope, tenlow::FailureValue::none, [](tenlow::WireReader &) {});
}

tenlow::TenlowStream<IpcEvent> IpcServer::events() const
{
    // The state check comes first, before the handle is touched.
    static_cast<void>(tenlow::Bridge::current());
    // The encoder below refers to this local lease, so it has to be used while openStream is still
    // running.
    tenlow::HandleLease lease = _handle.lease();
    return tenlow::openStream<IpcEvent>(
        tenlow::FunctionId::ipcServerEvents,
        [&](qint64 sink) { return tenlow::arguments::ipcServerEvents(lease.address(), sink); }, &lease,
        tenlow::FailureValue::none, [](tenlow::WireReader &reader) { return reader.read<IpcEvent>(); });
}

void IpcServer::send(const QByteArray &payload) const
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    tenlow::HandleLease lease = _handle.lease();
    const QByteArray arguments = tenlow::arguments::ipcServerSend(lease.address(), payload);
    const tenlow::SyncResult result = bridge.callSync(tenlow::FunctionId::ipcServerSend, arguments, &lease);
    // There is no value to read, but decoding is still needed: it is what turns a failure reply
    // into an exception.
    tenlow::decodeEnvelope(result.envelope(), tenlow::FailureValue::text, [](tenlow::WireReader &) {});
}
