/*
 * Replaces the native library's set of global hot keys and opens the stream of their presses. Both
 * calls concern the whole process, so no handle or lease is involved.
 */
#include "packages/tenlow/hot_keys.h"

#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_bridge.h"

QCoro::Task<QList<HotKeyFailure>> setHotKeys(QList<HotKeySpec> hotKeys)
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    const QByteArray envelope =
        co_await bridge.callAsync(tenlow::FunctionId::setHotKeys, tenlow::arguments::setHotKeys(hotKeys));
    // Two levels of failure: a key that could not be registered is an entry in the returned list,
    // while a failed call throws. An empty list means that every key was registered.
    co_return tenlow::decodeEnvelope(envelope, tenlow::FailureValue::text, [](tenlow::WireReader &reader) {
        return reader.read<QList<HotKeyFailure>>();
    });
}

tenlow::TenlowStream<quint32> hotKeyEvents()
{
    return tenlow::openStream<quint32>(tenlow::FunctionId::hotKeyEvents, &tenlow::arguments::hotKeyEvents, nullptr,
                                       tenlow::FailureValue::text,
                                       [](tenlow::WireReader &reader) { return reader.readU32(); });
}
