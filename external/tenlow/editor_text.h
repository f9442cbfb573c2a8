#pragma once

// The code editor's helpers over one snapshot of a text: foldable blocks,
// indentation guides, the bracket that matches another, and the words.
//
// A line's indentation counts columns: a blank is one, a tab moves to the
// next multiple of the tab width. A line of blanks and tabs only has no
// indentation of its own and never opens or closes a block.
//
// An indentation block is a line (its header) followed by lines indented
// deeper than the header; it ends at the last such line that is not blank.
// Its depth is the number of blocks around it, its columns the header's
// indentation. Brackets "()", "[]" and "{}" pair with the nearest partner of
// their own kind, nesting counted per kind and without regard to strings or
// comments.

#include "external/tenlow/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tenlowlib {

struct FoldRange
{
    int32_t startLine = 0;
    int32_t endLine = 0;

    friend bool operator==(const FoldRange &, const FoldRange &) = default;
};

struct IndentBlock
{
    int32_t startLine = 0;
    int32_t endLine = 0;
    int32_t depth = 0;
    int32_t columns = 0;

    friend bool operator==(const IndentBlock &, const IndentBlock &) = default;
};

// Every indentation block and every bracket pair that spans lines, one range
// per first line (the longest that starts there), in line order.
[[nodiscard]] std::vector<FoldRange> computeFolds(const Rope &text, uint64_t tabWidth);

// The indentation blocks that touch the lines first to last (inclusive;
// last < lenLines()), in order of their first line. The blocks are found in
// the lines between the nearest unindented line at or above `first` and the
// one below `last`, looking at most `guideContext` lines beyond each end; a
// block that reaches past that is cut off there.
inline constexpr uint64_t guideContext = 4096;
[[nodiscard]] std::vector<IndentBlock> computeGuides(const Rope &text, uint64_t first, uint64_t last,
                                                     uint64_t tabWidth);

// The index of the bracket paired with the one at `at` (at < lenChars()),
// or nothing when that character is no bracket or has no partner.
[[nodiscard]] std::optional<uint64_t> matchingBracket(const Rope &text, uint64_t at);

// The distinct runs of letters, digits, "_" and "-" that are two or more
// characters long, in order of their first appearance.
[[nodiscard]] std::vector<std::string> extractWords(const Rope &text);

} // namespace tenlowlib
