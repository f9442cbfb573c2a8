#pragma once

// The code editor's helpers in the native library, over a rope. What counts
// as a foldable block, an indentation block or a word is the library's
// (external/tenlow/README.md). The whole-text ones run on the library's
// threads over one version of the text while the editor goes on editing.

#include "packages/tenlow/rope_bridge.h"
#include "packages/tenlow/tenlow_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Every foldable block of the text: indentation blocks and bracket pairs
// that span lines, one per first line.
[[nodiscard]] QCoro::Task<QList<TenlowFoldRange>> foldsComputeAll(RopeBridge rope, quint64 tabWidth);

// The index of the bracket that pairs with the one at `charIndex`, or
// nothing when there is none.
[[nodiscard]] std::optional<quint64> foldsFindMatchingBracket(const RopeBridge &rope, quint64 charIndex);

// The indentation blocks that touch the lines from `firstLine` to `lastLine`
// (both included).
[[nodiscard]] QList<GuideBlock> guidesComputeViewport(const RopeBridge &rope, quint64 firstLine, quint64 lastLine,
                                                      quint64 tabWidth);

// The distinct words of the text, in order of their first appearance.
[[nodiscard]] QCoro::Task<QList<QString>> wordsExtract(RopeBridge rope);
