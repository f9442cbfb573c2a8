/*
 * Describes the callable interface as constant tables and condenses it into one hash. The
 * dispatcher looks up a call by id through functionInfo() and learns from the entry its mode and
 * whether its arguments begin with a handle. The signature and type texts are hashed at compile
 * time, and interfaceHash() returns the result. All data here is constant, so lookups need no lock
 * and no setup.
 */
#include "external/tenlow/interface.h"

#include <array>

namespace tenlowlib {

namespace {

// The interface as the bindings must see it: every function with its id, mode,
// arguments, result and failure, then the records and enumerations that
// travel. The bindings keep the same text; a change on either side changes
// the hash, and the bindings refuse a library whose hash differs.
constexpr std::array functions{
    FunctionInfo{1, Mode::async, "1 IpcServer.bind async (text) -> IpcServer ! text"},
    FunctionInfo{2, Mode::async, "2 IpcServer.close async (IpcServer) -> unit", true},
    FunctionInfo{3, Mode::stream, "3 IpcServer.events stream (IpcServer, sink) -> IpcEvent", true},
    FunctionInfo{4, Mode::sync, "4 IpcServer.send sync (IpcServer, bytes) -> unit ! text", true},
    FunctionInfo{5, Mode::sync, "5 RopeBridge.cachedLinesRange sync (RopeBridge, u64, u64) -> list<text>", false, true},
    FunctionInfo{6, Mode::sync, "6 RopeBridge.charToLine sync (RopeBridge, u64) -> u64", false, true},
    FunctionInfo{7, Mode::sync, "7 RopeBridge.create sync (text) -> RopeBridge"},
    FunctionInfo{8, Mode::sync, "8 RopeBridge.getText sync (RopeBridge) -> text", false, true},
    FunctionInfo{9, Mode::sync, "9 RopeBridge.insert sync (RopeBridge, u64, text) -> unit", false, true},
    FunctionInfo{10, Mode::sync, "10 RopeBridge.lenChars sync (RopeBridge) -> u64", false, true},
    FunctionInfo{11, Mode::sync, "11 RopeBridge.lenLines sync (RopeBridge) -> u64", false, true},
    FunctionInfo{12, Mode::sync, "12 RopeBridge.line sync (RopeBridge, u64) -> text", false, true},
    FunctionInfo{13, Mode::sync, "13 RopeBridge.lineToChar sync (RopeBridge, u64) -> u64", false, true},
    FunctionInfo{14, Mode::sync, "14 RopeBridge.remove sync (RopeBridge, u64, u64) -> unit", false, true},
    FunctionInfo{15, Mode::sync, "15 RopeBridge.slice sync (RopeBridge, u64, u64) -> text", false, true},
    FunctionInfo{16, Mode::async, "16 evaluateScript async (text, text) -> text ! text"},
    FunctionInfo{17, Mode::async, "17 foldsComputeAll async (RopeBridge, u64) -> list<TenlowFoldRange>", false, true},
    FunctionInfo{18, Mode::sync, "18 foldsFindMatchingBracket sync (RopeBridge, u64) -> option<u64>", false, true},
    FunctionInfo{19, Mode::sync, "19 guidesComputeViewport sync (RopeBridge, u64, u64, u64) -> list<GuideBlock>", false,
                 true},
    FunctionInfo{20, Mode::stream, "20 hotKeyEvents stream (sink) -> u32 ! text"},
    FunctionInfo{21, Mode::async, "21 initApp async () -> unit"},
    FunctionInfo{22, Mode::async, "22 setHotKeys async (list<HotKeySpec>) -> list<HotKeyFailure> ! text"},
    FunctionInfo{23, Mode::async, "23 wordsExtract async (RopeBridge) -> list<text>", false, true},
};

// These texts feed only the hash and generate no code, so the reading and writing code has to be
// kept in step by hand. The order of an enumeration's names matters: control stands at position 2
// of HotKeyModifier, which is controlBit, 1 << 2.
constexpr std::array types{
    std::string_view("IpcEvent {kind IpcEventKind, connectionId option<u32>, data bytes, message option<text>}"),
    std::string_view("HotKeySpec {id u32, keyCode u32, modifiers list<HotKeyModifier>}"),
    std::string_view("HotKeyFailure {id u32, message text}"),
    std::string_view("TenlowFoldRange {startLine i32, endLine i32}"),
    std::string_view("GuideBlock {startLine i32, endLine i32, indentLevel i32, leadingColumns i32}"),
    std::string_view("IpcEventKind = connected | message | disconnected | failed"),
    std::string_view("HotKeyModifier = alt | capsLock | control | fn | meta | shift"),
};

constexpr uint32_t fnv1a(uint32_t hash, std::string_view text)
{
    for (const char c : text) {
        // The cast keeps the result the same whether char is signed or not; a negative char would
        // otherwise flip the upper bits as well. The product wraps modulo 2^32, which is defined
        // for unsigned types.
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    return hash;
}

// Each text is followed by a line break, so text moved from the end of one entry to the start of
// the next changes the hash, as does reordering the entries. Only the signature of a function
// counts: changing just its mode or handle flags leaves the hash as it is.
constexpr uint32_t computeHash()
{
    uint32_t hash = 2166136261u;
    for (const auto &f : functions)
        hash = fnv1a(fnv1a(hash, f.signature), "\n");
    for (const auto &t : types)
        hash = fnv1a(fnv1a(hash, t), "\n");
    return hash;
}

constexpr uint32_t hash = computeHash();

} // namespace

// The pointer leads into the constant table and stays valid for as long as the library is loaded;
// an unknown id gives null, which callers have to check. The search compares ids, so entries need
// not stand in order.
const FunctionInfo *functionInfo(int32_t id)
{
    for (const auto &f : functions) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

uint32_t interfaceHash()
{
    return hash;
}

} // namespace tenlowlib
