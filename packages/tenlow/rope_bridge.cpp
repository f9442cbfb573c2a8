#include "packages/tenlow/rope_bridge.h"

#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_bridge.h"

using namespace tenlow;

RopeBridge RopeBridge::create(const QString &text)
{
    Bridge &bridge = Bridge::current();
    const SyncResult result = bridge.callSync(FunctionId::ropeBridgeCreate, arguments::ropeBridgeCreate(text));
    return RopeBridge(decodeEnvelope(result.envelope(), FailureValue::none, [](WireReader &reader) {
        return TenlowHandle::adopt(HandleType::ropeBridge, reader.readHandle().address);
    }));
}

void RopeBridge::insert(quint64 charIndex, const QString &text) const
{
    Bridge &bridge = Bridge::current();
    HandleLease lease = _handle.lease();
    const SyncResult result = bridge.callSync(FunctionId::ropeBridgeInsert,
                                              arguments::ropeBridgeInsert(lease.address(), charIndex, text), &lease);
    decodeEnvelope(result.envelope(), FailureValue::none, [](WireReader &) {});
}
