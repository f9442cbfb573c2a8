/*
 * Holds the text of the interface that the bindings expect and reduces it to one 32-bit number.
 * The lines are hashed in order at compile time, so asking for the hash costs nothing at run time.
 * The library's text has to match byte for byte, spaces and order included.
 */
#include "packages/tenlow/tenlow_interface.h"

#include <array>

namespace tenlow {

namespace {

// 23 functions, then 7 records and enumerations. The ids must agree with FunctionId. The size has
// to follow the entries: with too few, the array is filled up with empty lines, each of which
// still adds a newline to the hash.
constexpr std::array<std::string_view, 30> lines{
    "1 IpcServer.bind async (text) -> IpcServer ! text",
    "2 IpcServer.close async (IpcServer) -> unit",
    "3 IpcServer.events stream (IpcServer, sink) -> IpcEvent",
    "4 IpcServer.send sync (IpcServer, bytes) -> unit ! text",
    "5 RopeBridge.cachedLinesRange sync (RopeBridge, u64, u64) -> list<text>",
    "6 RopeBridge.charToLine sync (RopeBridge, u64) -> u64",
    "7 RopeBridge.create sync (text) -> RopeBridge",
    "8 RopeBridge.getText sync (RopeBridge) -> text",
    "9 RopeBridge.insert sync (RopeBridge, u64, text) -> unit",
    "10 RopeBridge.lenChars sync (RopeBridge) -> u64",
    "11 RopeBridge.lenLines sync (RopeBridge) -> u64",
    "12 RopeBridge.line sync (RopeBridge, u64) -> text",
    "13 RopeBridge.lineToChar sync (RopeBridge, u64) -> u64",
    "14 RopeBridge.remove sync (RopeBridge, u64, u64) -> unit",
    "15 RopeBridge.slice sync (RopeBridge, u64, u64) -> text",
    "16 evaluateScript async (text, text) -> text ! text",
    "17 foldsComputeAll async (RopeBridge, u64) -> list<TenlowFoldRange>",
    "18 foldsFindMatchingBracket sync (RopeBridge, u64) -> option<u64>",
    "19 guidesComputeViewport sync (RopeBridge, u64, u64, u64) -> list<GuideBlock>",
    "20 hotKeyEvents stream (sink) -> u32 ! text",
    "21 initApp async () -> unit",
    "22 setHotKeys async (list<HotKeySpec>) -> list<HotKeyFailure> ! text",
    "23 wordsExtract async (RopeBridge) -> list<text>",
    "IpcEvent {kind IpcEventKind, connectionId option<u32>, data bytes, message option<text>}",
    "HotKeySpec {id u32, keyCode u32, modifiers list<HotKeyModifier>}",
    "HotKeyFailure {id u32, message text}",
    "TenlowFoldRange {startLine i32, endLine i32}",
    "GuideBlock {startLine i32, endLine i32, indentLevel i32, leadingColumns i32}",
    "IpcEventKind = connected | message | disconnected | failed",
    "HotKeyModifier = alt | capsLock | control | fn | meta | shift",
};

// Takes the hash so far, so that calls can be chained as if their texts were joined. The product
// wraps modulo 2^32 by design.
constexpr quint32 fnv1a(quint32 hash, std::string_view text)
{
    for (const char c : text) {
        // The cast keeps the result the same whether char is signed or not.
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

constexpr quint32 computeHash()
{
    quint32 hash = 2166136261u;
    // The newline marks where a line ends: without it, "ab" and "c" would hash like "a" and "bc".
    for (const std::string_view line : lines)
        hash = fnv1a(fnv1a(hash, line), "\n");
    return hash;
}

constexpr quint32 hash = computeHash();

} // namespace

// The span refers to the static array, so it stays valid for the whole run.
std::span<const std::string_view> interfaceLines()
{
    return lines;
}

quint32 interfaceHash()
{
    return hash;
}

} // namespace tenlow
