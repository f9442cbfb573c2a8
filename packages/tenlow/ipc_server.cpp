#include "packages/tenlow/ipc_server.h"

#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_bridge.h"

using namespace tenlow;

QCoro::Task<IpcServer> IpcServer::bind(QString socketPath)
{
    Bridge &bridge = Bridge::current();
    const QByteArray envelope = co_await bridge.callAsync(FunctionId::ipcServerBind,
                                                          arguments::ipcServerBind(socketPath));
    co_return IpcServer(decodeEnvelope(envelope, FailureValue::text, [](WireReader &reader) {
        return TenlowHandle::adopt(HandleType::ipcServer, reader.readHandle().address);
    }));
}

QCoro::Task<> IpcServer::close() const
{
    Bridge &bridge = Bridge::current();
    HandleLease lease = _handle.lease();
    const QByteArray envelope =
        co_await bridge.callAsync(FunctionId::ipcServerClose, arguments::ipcServerClose(lease.address()), &lease);
    decodeEnvelope(envelope, FailureValue::none, [](WireReader &) {});
}

TenlowStream<IpcEvent> IpcServer::events() const
{
    // The state check comes first, before the handle is touched.
    static_cast<void>(Bridge::current());
    HandleLease lease = _handle.lease();
    return openStream<IpcEvent>(
        FunctionId::ipcServerEvents,
        [&](qint64 sink) { return arguments::ipcServerEvents(lease.address(), sink); }, &lease, FailureValue::none,
        [](WireReader &reader) { return reader.read<IpcEvent>(); });
}

void IpcServer::send(const QByteArray &payload) const
{
    Bridge &bridge = Bridge::current();
    HandleLease lease = _handle.lease();
    const SyncResult result =
        bridge.callSync(FunctionId::ipcServerSend, arguments::ipcServerSend(lease.address(), payload), &lease);
    decodeEnvelope(result.envelope(), FailureValue::text, [](WireReader &) {});
}
