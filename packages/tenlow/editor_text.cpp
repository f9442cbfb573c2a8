/*
 * Wraps the native library's text helpers, each encoding a rope address with its numbers and
 * decoding the reply. The two whole-text functions are coroutines that take a lease on the rope
 * and await the library. The bracket and guide lookups go through callRope and return their value
 * directly, so they hold up the calling thread until the answer is there.
 */
#include "packages/tenlow/editor_text.h"

#include "packages/tenlow/rope_call.h"
#include "packages/tenlow/tenlow_arguments.h"

// The rope is taken by value because a coroutine outlives the call: a reference could dangle once
// the task is suspended.
QCoro::Task<QList<TenlowFoldRange>> foldsComputeAll(RopeBridge rope, quint64 tabWidth)
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    // The reference goes to the library with the call, which releases it.
    tenlow::HandleLease lease = rope.lease();
    // The encoder shared with the index calls writes an address and one number, so the tab width
    // travels in the index's place.
    const QByteArray arguments = tenlow::arguments::ropeBridgeIndex(lease.address(), tabWidth);
    const QByteArray envelope = co_await bridge.callAsync(tenlow::FunctionId::foldsComputeAll, arguments, &lease);
    co_return tenlow::decodeEnvelope(envelope, tenlow::FailureValue::none, [](tenlow::WireReader &reader) {
        return reader.read<QList<TenlowFoldRange>>();
    });
}

std::optional<quint64> foldsFindMatchingBracket(const RopeBridge &rope, quint64 charIndex)
{
    // No match is a normal reply, decoded as an empty optional, and not a failure.
    return tenlow::callRope(
        rope, tenlow::FunctionId::foldsFindMatchingBracket,
        [charIndex](quint64 address) { return tenlow::arguments::ropeBridgeIndex(address, charIndex); },
        [](tenlow::WireReader &reader) { return reader.read<std::optional<quint64>>(); });
}

QList<GuideBlock> guidesComputeViewport(const RopeBridge &rope, quint64 firstLine, quint64 lastLine,
                                        quint64 tabWidth)
{
    return tenlow::callRope(
        rope, tenlow::FunctionId::guidesComputeViewport,
        [&](quint64 address) {
            return tenlow::arguments::guidesComputeViewport(address, firstLine, lastLine, tabWidth);
        },
        [](tenlow::WireReader &reader) { return reader.read<QList<GuideBlock>>(); });
}

QCoro::Task<QList<QString>> wordsExtract(RopeBridge rope)
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    // Taken after the bridge check and before the address is read, since the address comes from
    // the lease. The lease stays in the frame across the wait.
    tenlow::HandleLease lease = rope.lease();
    const QByteArray arguments = tenlow::arguments::ropeBridgeOnly(lease.address());
    const QByteArray envelope = co_await bridge.callAsync(tenlow::FunctionId::wordsExtract, arguments, &lease);
    co_return tenlow::decodeEnvelope(envelope, tenlow::FailureValue::none,
                                     [](tenlow::WireReader &reader) { return reader.read<QList<QString>>(); });
}
