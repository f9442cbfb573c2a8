#pragma once

// The functions of the native support library by id, and the hash of the
// interface the bindings are made for.

#include <QtGlobal>

#include <span>
#include <string_view>

namespace tenlow {

enum class FunctionId : qint32 {
    ipcServerBind = 1,
    ipcServerClose = 2,
    ipcServerEvents = 3,
    ipcServerSend = 4,
    ropeBridgeCachedLinesRange = 5,
    ropeBridgeCharToLine = 6,
    ropeBridgeCreate = 7,
    ropeBridgeGetText = 8,
    ropeBridgeInsert = 9,
    ropeBridgeLenChars = 10,
    ropeBridgeLenLines = 11,
    ropeBridgeLine = 12,
    ropeBridgeLineToChar = 13,
    ropeBridgeRemove = 14,
    ropeBridgeSlice = 15,
    evaluateScript = 16,
    foldsComputeAll = 17,
    foldsFindMatchingBracket = 18,
    guidesComputeViewport = 19,
    hotKeyEvents = 20,
    initApp = 21,
    setHotKeys = 22,
    wordsExtract = 23,
};

// The canonical lines of the interface: each function with its id, mode,
// arguments, result and failure, then the records and enumerations. The
// library keeps the same text; its hash must equal ours.
[[nodiscard]] std::span<const std::string_view> interfaceLines();

// FNV-1a (32-bit) over the lines, each ended by a newline.
[[nodiscard]] quint32 interfaceHash();

} // namespace tenlow
