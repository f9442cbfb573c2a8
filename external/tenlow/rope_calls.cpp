// The text rope's functions (5 to 15) and the editor helpers over it (17,
// 18, 19, 23). Indices are checked against the snapshot the call works on;
// one out of range aborts the call with a text that names it.

#include "external/tenlow/calls.h"
#include "external/tenlow/editor_text.h"
#include "external/tenlow/rope_bridge.h"

namespace tenlowlib {

namespace {

// The handle comes first in the arguments of each function here but 7, so this must run before any
// other read.
Ref<RopeBridge> takeRope(Reader &reader)
{
    return takeHandle<RopeBridge>(reader, HandleType::ropeBridge, "RopeBridge");
}

// Only a count of exactly 1 keeps the bare unit: 0 gives "0 lines", 1 gives "1 line".
std::string plural(uint64_t count, const char *unit)
{
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// An index below `count`, or with `orEnd` also `count` itself (the end).
void checkIndex(uint64_t index, uint64_t count, bool orEnd, const char *name, const char *unit)
{
    // With a count of 5, index 4 passes, 5 passes only with `orEnd`, and 6 fails either way.
    if (index > count || (index == count && !orEnd))
        throw RangeError(std::string(name) + " " + std::to_string(index) + " is out of range: the text has "
                         + plural(count, unit));
}

// A position in the text: 0 to the number of characters.
void checkPosition(uint64_t at, const Rope &text)
{
    // The end counts as a position, so text can be appended; in an empty text, 0 is the one
    // position that passes.
    checkIndex(at, text.lenChars(), true, "character index", "character");
}

// A character of the text.
void checkCharacter(uint64_t at, const Rope &text)
{
    // In an empty text even index 0 fails.
    checkIndex(at, text.lenChars(), false, "character index", "character");
}

// A range given as its two ends: the start comes first.
void checkOrder(uint64_t start, uint64_t end, const char *what)
{
    // Equal ends pass and mean an empty range. Callers then check the end alone against the text,
    // which bounds the start as well.
    if (start > end)
        throw RangeError(std::string("the ") + what + " " + std::to_string(start) + ".." + std::to_string(end)
                         + " ends before it starts");
}

// A line, or with `orEnd` also the line count (the end of the text).
void checkLine(uint64_t line, const Rope &text, bool orEnd = false)
{
    checkIndex(line, text.lenLines(), orEnd, "line", "line");
}

// Consumes the next argument, so call it at the width's place in the argument order.
uint64_t tabWidth(Reader &reader)
{
    const uint64_t width = reader.u64();
    if (width == 0)
        throw RangeError("the tab width must be at least 1");
    return width;
}

Bytes u64Envelope(uint64_t value)
{
    Writer w = envelope(Code::success);
    w.u64(value);
    return w.take();
}

// The count goes ahead of the texts, so an empty list is still a success, with count 0.
Bytes textListEnvelope(const std::vector<std::string> &texts)
{
    Writer w = envelope(Code::success);
    w.length(texts.size());
    for (const std::string &text : texts)
        w.text(text);
    return w.take();
}

} // namespace

// Each case reads its arguments into locals, one statement at a time, because C++ leaves the
// evaluation order of function arguments open. It closes the reader before it touches the text,
// and a failed check leaves by exception before any reply is built.
Bytes ropeSyncCall(const FunctionInfo &f, Reader &reader)
{
    // This function creates the rope, so it has no handle to read and must branch off before
    // takeRope().
    if (f.id == 7) {
        const std::string text = reader.text();
        reader.end();
        auto rope = makeObject<RopeBridge>(Rope(text));
        // The size given with the handle is the object plus the bytes of the initial text; the
        // tree's nodes are not counted.
        return handleEnvelope(std::move(rope), sizeof(RopeBridge) + text.size());
    }
    auto rope = takeRope(reader);
    switch (f.id) {
    case 5: {
        const uint64_t first = reader.u64();
        const uint64_t end = reader.u64();
        reader.end();
        // One snapshot serves both the checks and the read. With a second one, an edit in between
        // could shorten the text and leave a checked index out of range.
        const Rope text = rope->snapshot();
        checkOrder(first, end, "line range");
        checkLine(end, text, true);
        return textListEnvelope(text.lines(first, end));
    }
    case 6: {
        const uint64_t at = reader.u64();
        reader.end();
        const Rope text = rope->snapshot();
        checkPosition(at, text);
        return u64Envelope(text.charToLine(at));
    }
    case 8:
        reader.end();
        return textEnvelope(rope->snapshot().text());
    case 9: {
        const uint64_t at = reader.u64();
        const std::string inserted = reader.text();
        reader.end();
        // The check belongs inside the callback: edits take turns, so the text seen here is the
        // very one being changed. If it throws, edit() is left before the swap and the text stays
        // as it was.
        rope->edit([&](const Rope &text) {
            checkPosition(at, text);
            return text.insert(at, inserted);
        });
        return successEnvelope();
    }
    case 10:
        reader.end();
        return u64Envelope(rope->snapshot().lenChars());
    case 11:
        reader.end();
        return u64Envelope(rope->snapshot().lenLines());
    case 12: {
        const uint64_t line = reader.u64();
        reader.end();
        const Rope text = rope->snapshot();
        checkLine(line, text);
        return textEnvelope(text.line(line));
    }
    case 13: {
        const uint64_t line = reader.u64();
        reader.end();
        const Rope text = rope->snapshot();
        // The line count itself is accepted here, unlike in case 12, and yields the end of the
        // text.
        checkLine(line, text, true);
        return u64Envelope(text.lineToChar(line));
    }
    case 14: {
        const uint64_t start = reader.u64();
        const uint64_t end = reader.u64();
        reader.end();
        // Checked within the edit's turn, as for insertion. Equal ends remove nothing.
        rope->edit([&](const Rope &text) {
            checkOrder(start, end, "range");
            checkPosition(end, text);
            return text.remove(start, end);
        });
        return successEnvelope();
    }
    case 15: {
        const uint64_t start = reader.u64();
        const uint64_t end = reader.u64();
        reader.end();
        const Rope text = rope->snapshot();
        checkOrder(start, end, "range");
        checkPosition(end, text);
        return textEnvelope(text.slice(start, end));
    }
    case 18: {
        const uint64_t at = reader.u64();
        reader.end();
        const Rope text = rope->snapshot();
        checkCharacter(at, text);
        const std::optional<uint64_t> match = matchingBracket(text, at);
        Writer w = envelope(Code::success);
        // The flag comes first and the index follows only when it is true, so the reply's length
        // depends on it.
        w.boolean(match.has_value());
        if (match)
            w.u64(*match);
        return w.take();
    }
    case 19: {
        const uint64_t first = reader.u64();
        const uint64_t last = reader.u64();
        const uint64_t width = tabWidth(reader);
        reader.end();
        const Rope text = rope->snapshot();
        checkOrder(first, last, "line range");
        checkLine(last, text);
        Writer w = envelope(Code::success);
        const std::vector<IndentBlock> blocks = computeGuides(text, first, last, width);
        w.length(blocks.size());
        for (const IndentBlock &block : blocks) {
            w.i32(block.startLine);
            w.i32(block.endLine);
            w.i32(block.depth);
            w.i32(block.columns);
        }
        return w.take();
    }
    default:
        // A wrong id is a mistake in dispatch, not in the caller's arguments, hence no RangeError.
        throw std::logic_error("function " + std::to_string(f.id) + " is no rope function");
    }
}

// Every id but 17 falls through to the word list, so another asynchronous function needs its own
// branch before that.
Bytes ropeAsyncCall(const FunctionInfo &f, Reader &reader)
{
    auto rope = takeRope(reader);
    if (f.id == 17) {
        const uint64_t width = tabWidth(reader);
        reader.end();
        // The snapshot lasts for the whole computation without holding a lock, so edits may
        // proceed meanwhile and the folds describe the text as it was at this point.
        const std::vector<FoldRange> folds = computeFolds(rope->snapshot(), width);
        Writer w = envelope(Code::success);
        w.length(folds.size());
        for (const FoldRange &fold : folds) {
            w.i32(fold.startLine);
            w.i32(fold.endLine);
        }
        return w.take();
    }
    reader.end();
    return textListEnvelope(extractWords(rope->snapshot()));
}

} // namespace tenlowlib
