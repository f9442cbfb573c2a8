#include "packages/tenlow/rope_bridge.h"

#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_bridge.h"

RopeBridge RopeBridge::create(const QString &text)
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    const tenlow::SyncResult result =
        bridge.callSync(tenlow::FunctionId::ropeBridgeCreate, tenlow::arguments::ropeBridgeCreate(text));
    return RopeBridge(
        tenlow::decodeEnvelope(result.envelope(), tenlow::FailureValue::none, [](tenlow::WireReader &reader) {
            return tenlow::TenlowHandle::adopt(tenlow::HandleType::ropeBridge, reader.readHandle().address);
        }));
}

void RopeBridge::insert(quint64 charIndex, const QString &text) const
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    tenlow::HandleLease lease = _handle.lease();
    const QByteArray arguments = tenlow::arguments::ropeBridgeInsert(lease.address(), charIndex, text);
    const tenlow::SyncResult result = bridge.callSync(tenlow::FunctionId::ropeBridgeInsert, arguments, &lease);
    tenlow::decodeEnvelope(result.envelope(), tenlow::FailureValue::none, [](tenlow::WireReader &) {});
}
