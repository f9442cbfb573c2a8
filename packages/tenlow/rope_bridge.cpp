/*
 * Exposes a text rope that lives in the native library, with a synchronous call for each
 * operation. Three helpers cover the common argument shapes: the rope alone, the rope with one
 * number, and the rope with a range. Each method picks a function id, a shape and a decoder.
 * Creation stands apart, since there is no handle to call on yet.
 */
#include "packages/tenlow/rope_bridge.h"

#include "packages/tenlow/rope_call.h"
#include "packages/tenlow/tenlow_arguments.h"

namespace {

using tenlow::FunctionId;
using tenlow::WireReader;

// Serves counts, character indexes and line indexes alike, as all of them arrive as one unsigned
// 64-bit number.
quint64 decodeIndex(WireReader &reader)
{
    return reader.readU64();
}

QString decodeText(WireReader &reader)
{
    return reader.readText();
}

// For calls without a result. They still go through the decoding path, so failures are not lost.
void decodeNothing(WireReader &) {}

// The return type follows the decoder: decodeText makes the call return a QString, decodeNothing
// makes it return nothing.
template <class Decode>
auto callOnRope(const RopeBridge &rope, FunctionId function, Decode decode)
{
    return tenlow::callRope(rope, function, &tenlow::arguments::ropeBridgeOnly, decode);
}

// The index may count characters or lines, depending on the function. Both are plain quint64, so
// the compiler does not notice a mix-up.
template <class Decode>
auto callAtIndex(const RopeBridge &rope, FunctionId function, quint64 index, Decode decode)
{
    return tenlow::callRope(
        rope, function, [index](quint64 address) { return tenlow::arguments::ropeBridgeIndex(address, index); },
        decode);
}

template <class Decode>
auto callOnRange(const RopeBridge &rope, FunctionId function, quint64 start, quint64 end, Decode decode)
{
    return tenlow::callRope(
        rope, function,
        [start, end](quint64 address) { return tenlow::arguments::ropeBridgeRange(address, start, end); }, decode);
}

} // namespace

RopeBridge RopeBridge::create(const QString &text)
{
    // Goes to the bridge directly because callRope needs an existing rope. The address in the
    // reply is adopted as a rope handle, which the new object then holds.
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    const tenlow::SyncResult result =
        bridge.callSync(FunctionId::ropeBridgeCreate, tenlow::arguments::ropeBridgeCreate(text));
    return RopeBridge(tenlow::decodeEnvelope(result.envelope(), tenlow::FailureValue::none, [](WireReader &reader) {
        return tenlow::TenlowHandle::adopt(tenlow::HandleType::ropeBridge, reader.readHandle().address);
    }));
}

QList<QString> RopeBridge::cachedLinesRange(quint64 firstLine, quint64 endLine) const
{
    return callOnRange(*this, FunctionId::ropeBridgeCachedLinesRange, firstLine, endLine,
                       [](WireReader &reader) { return reader.read<QList<QString>>(); });
}

quint64 RopeBridge::charToLine(quint64 charIndex) const
{
    return callAtIndex(*this, FunctionId::ropeBridgeCharToLine, charIndex, decodeIndex);
}

QString RopeBridge::getText() const
{
    return callOnRope(*this, FunctionId::ropeBridgeGetText, decodeText);
}

// Const although the text changes: the edit happens in the library's rope, and this object's
// handle stays the same.
void RopeBridge::insert(quint64 charIndex, const QString &text) const
{
    // An index together with a text fits none of the three helpers, so the arguments are encoded
    // here. Capturing by reference is enough, as the call finishes before this method returns.
    tenlow::callRope(
        *this, FunctionId::ropeBridgeInsert,
        [&](quint64 address) { return tenlow::arguments::ropeBridgeInsert(address, charIndex, text); }, decodeNothing);
}

quint64 RopeBridge::lenChars() const
{
    return callOnRope(*this, FunctionId::ropeBridgeLenChars, decodeIndex);
}

quint64 RopeBridge::lenLines() const
{
    return callOnRope(*this, FunctionId::ropeBridgeLenLines, decodeIndex);
}

QString RopeBridge::line(quint64 lineIndex) const
{
    return callAtIndex(*this, FunctionId::ropeBridgeLine, lineIndex, decodeText);
}

quint64 RopeBridge::lineToChar(quint64 lineIndex) const
{
    return callAtIndex(*this, FunctionId::ropeBridgeLineToChar, lineIndex, decodeIndex);
}

void RopeBridge::remove(quint64 start, quint64 end) const
{
    // Both bounds go to the library unchanged and in this order: remove(3, 7) sends the address, 3
    // and 7.
    callOnRange(*this, FunctionId::ropeBridgeRemove, start, end, decodeNothing);
}

QString RopeBridge::slice(quint64 start, quint64 end) const
{
    return callOnRange(*this, FunctionId::ropeBridgeSlice, start, end, decodeText);
}
