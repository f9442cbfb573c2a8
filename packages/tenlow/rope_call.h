#pragma once

// One synchronous call of a rope function: the state check, a reference to
// the rope for the call, its arguments after the handle, and the decoding of
// the result. For the bindings' own files only.

#include "packages/tenlow/rope_bridge.h"
#include "packages/tenlow/tenlow_bridge.h"

#include <utility>

namespace tenlow {

// `encode` makes the arguments from the rope's address; `decode` reads the
// success payload. A failure of the library raises as decodeEnvelope does.
template <class Encode, class Decode>
auto callRope(const RopeBridge &rope, FunctionId function, Encode &&encode, Decode &&decode)
{
    Bridge &bridge = Bridge::current();
    HandleLease lease = rope.lease();
    const QByteArray arguments = encode(lease.address());
    const SyncResult result = bridge.callSync(function, arguments, &lease);
    return decodeEnvelope(result.envelope(), FailureValue::none, std::forward<Decode>(decode));
}

} // namespace tenlow
