/*
 * Answers the editor's structural questions by scanning text taken from a Rope. Folds and guides
 * both feed lines in order to a BlockScanner, which keeps a stack of open blocks and hands over
 * the finished ones through finish(). Folds scan the whole text and merge in bracket pairs,
 * whereas guides scan only a window around the requested lines. Bracket matching walks away from
 * the bracket in chunks of characters, and word extraction decodes the whole text one code point
 * at a time. No state is kept between calls.
 */
#include "external/tenlow/editor_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <unordered_set>

namespace tenlowlib {

namespace {

// Lines and columns are counted in 64 bits but leave as int32_t; a value above INT32_MAX sticks
// there instead of turning negative.
int32_t clampLine(uint64_t value)
{
    return int32_t(std::min<uint64_t>(value, INT32_MAX));
}

// A line's indentation in columns, or nothing for a blank line.
std::optional<uint64_t> indentOf(std::string_view line, uint64_t tabWidth)
{
    // With a tab width of 4, two blanks and a tab give 2 + (4 - 2 % 4) = 4 columns, and another
    // tab gives 8. The width is a divisor, so it must not be zero.
    uint64_t columns = 0;
    for (const char c : line) {
        if (c == ' ')
            ++columns;
        else if (c == '\t')
            columns += tabWidth - columns % tabWidth;
        else
            return columns;
    }
    return std::nullopt;
}

bool isUnindented(std::string_view line)
{
    return !line.empty() && line.front() != ' ' && line.front() != '\t';
}

// Finds indentation blocks in lines given one by one, in order.
class BlockScanner
{
public:
    explicit BlockScanner(uint64_t tabWidth) : _tabWidth(tabWidth) {}

    void add(uint64_t lineNumber, std::string_view line)
    {
        const std::optional<uint64_t> indent = indentOf(line, _tabWidth);
        if (!indent)
            return;
        // Runs before _previousLine moves on, because close() takes that line as the end of the
        // block. Equal indentation closes too, since a block's lines must be deeper than its
        // header.
        while (!_open.empty() && _open.back().columns >= *indent)
            close();
        // Open headers grow strictly deeper from the bottom of the stack to the top, so the
        // stack's size before the push is the number of blocks around the new one.
        if (_hasPrevious && *indent > _previousIndent)
            _open.push_back(Open{_previousLine, _previousIndent, _open.size()});
        _hasPrevious = true;
        _previousLine = lineNumber;
        _previousIndent = *indent;
    }

    // Closes what is still open; the blocks in order of their first line.
    std::vector<IndentBlock> finish()
    {
        while (!_open.empty())
            close();
        // Inner blocks are closed before those around them, so _done is not in line order until
        // sorted.
        std::sort(_done.begin(), _done.end(), [](const IndentBlock &a, const IndentBlock &b) {
            return a.startLine != b.startLine ? a.startLine < b.startLine : a.endLine > b.endLine;
        });
        return std::move(_done);
    }

private:
    struct Open
    {
        uint64_t header;
        uint64_t columns;
        size_t depth;
    };

    // The block ends at the last line that was not blank.
    void close()
    {
        // The reference points into _open, so the block must be copied out before pop_back()
        // destroys the entry.
        const Open &open = _open.back();
        _done.push_back(IndentBlock{clampLine(open.header), clampLine(_previousLine), int32_t(open.depth),
                                    clampLine(open.columns)});
        _open.pop_back();
    }

    uint64_t _tabWidth;
    std::vector<Open> _open;
    std::vector<IndentBlock> _done;
    // False until the first line that is not blank; an indented first line therefore opens no
    // block, as it has no header.
    bool _hasPrevious = false;
    uint64_t _previousLine = 0;
    uint64_t _previousIndent = 0;
};

// The two strings are parallel: an index into one names the partner in the other, and also the
// stack of that kind in computeFolds().
constexpr std::string_view openers = "([{";
constexpr std::string_view closers = ")]}";

// Calls `line(number, text)` for each line of `text`.
template <class F>
void forEachLine(std::string_view text, F &&line)
{
    // A text that ends in a line break has an empty last line, and an empty text has one empty
    // line.
    uint64_t number = 0;
    size_t at = 0;
    for (;;) {
        const size_t brk = text.find('\n', at);
        line(number++, text.substr(at, brk == std::string_view::npos ? std::string_view::npos : brk - at));
        if (brk == std::string_view::npos)
            return;
        at = brk + 1;
    }
}

constexpr uint64_t guideBatch = 256;

// The nearest unindented line at or above `line`, looking back at most
// `guideContext` lines; the furthest line looked at when there is none.
uint64_t guideWindowStart(const Rope &text, uint64_t line)
{
    const uint64_t floor = line > guideContext ? line - guideContext : 0;
    uint64_t high = line + 1;
    while (high > floor) {
        const uint64_t low = std::max(floor, high > guideBatch ? high - guideBatch : 0);
        const std::vector<std::string> chunk = text.lines(low, high);
        for (size_t i = chunk.size(); i-- > 0;) {
            if (isUnindented(chunk[i]))
                return low + i;
        }
        high = low;
    }
    return floor;
}

// The nearest unindented line below `line`, likewise bounded.
uint64_t guideWindowEnd(const Rope &text, uint64_t line)
{
    // Inclusive, unlike `high` below. When `line` is the last line of the text, the loop does not
    // run and that line is returned.
    const uint64_t ceiling = std::min(text.lenLines() - 1, line + guideContext);
    uint64_t low = line + 1;
    while (low <= ceiling) {
        const uint64_t high = std::min(ceiling + 1, low + guideBatch);
        const std::vector<std::string> chunk = text.lines(low, high);
        for (size_t i = 0; i < chunk.size(); ++i) {
            if (isUnindented(chunk[i]))
                return low + i;
        }
        low = high;
    }
    return ceiling;
}

bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    return u_isalpha(UChar32(c)) || u_isdigit(UChar32(c));
}

} // namespace

std::vector<FoldRange> computeFolds(const Rope &text, uint64_t tabWidth)
{
    const std::string whole = text.text();
    BlockScanner blocks(tabWidth);
    // The longest range that starts on a line, by line.
    std::map<int32_t, int32_t> longest;
    // try_emplace() leaves an existing entry as it is, and the maximum then widens it: ranges 3 to
    // 5 and 3 to 9 leave 3 to 9.
    const auto offer = [&](uint64_t start, uint64_t end) {
        int32_t &known = longest.try_emplace(clampLine(start), clampLine(end)).first->second;
        known = std::max(known, clampLine(end));
    };
    std::vector<uint64_t> open[3];
    forEachLine(whole, [&](uint64_t number, std::string_view line) {
        blocks.add(number, line);
        // Brackets are ASCII, so bytes will do: no byte of a longer UTF-8
        // sequence is below 0x80.
        for (const char c : line) {
            if (const size_t kind = openers.find(c); kind != std::string_view::npos) {
                open[kind].push_back(number);
            } else if (const size_t closing = closers.find(c); closing != std::string_view::npos) {
                // A closer without an opener of its kind is skipped; openers left over at the end
                // yield no range either.
                if (open[closing].empty())
                    continue;
                const uint64_t start = open[closing].back();
                open[closing].pop_back();
                if (start < number)
                    offer(start, number);
            }
        }
    });
    for (const IndentBlock &block : blocks.finish())
        offer(uint64_t(block.startLine), uint64_t(block.endLine));
    std::vector<FoldRange> out;
    out.reserve(longest.size());
    for (const auto &[start, end] : longest)
        out.push_back(FoldRange{start, end});
    return out;
}

std::vector<IndentBlock> computeGuides(const Rope &text, uint64_t first, uint64_t last, uint64_t tabWidth)
{
    // No block can reach across an unindented line, so a window that starts at one holds the
    // headers of all blocks around `first`, and their depths match those of the whole text. When
    // the search stops at its limit instead, depths count from the window's edge.
    const uint64_t windowStart = guideWindowStart(text, first);
    const uint64_t windowEnd = guideWindowEnd(text, last);
    BlockScanner blocks(tabWidth);
    const std::vector<std::string> lines = text.lines(windowStart, windowEnd + 1);
    for (size_t i = 0; i < lines.size(); ++i)
        blocks.add(windowStart + i, lines[i]);
    std::vector<IndentBlock> out = blocks.finish();
    std::erase_if(out, [&](const IndentBlock &block) {
        return uint64_t(block.startLine) > last || uint64_t(block.endLine) < first;
    });
    return out;
}

std::optional<uint64_t> matchingBracket(const Rope &text, uint64_t at)
{
    const std::string here = text.slice(at, at + 1);
    // More than one byte means a character outside ASCII, which is no bracket.
    if (here.size() != 1)
        return std::nullopt;
    constexpr uint64_t chunkChars = 4096;
    const size_t opening = openers.find(here[0]);
    const size_t closing = closers.find(here[0]);
    if (opening != std::string_view::npos) {
        const char open = here[0];
        const char close = closers[opening];
        // Counts the bracket at `at` itself. In "(a(b)c)" asked at 0, the depth becomes 2 at index
        // 2, 1 at index 4 and 0 at index 6, the answer.
        uint64_t depth = 1;
        const uint64_t length = text.lenChars();
        for (uint64_t from = at + 1; from < length; from += chunkChars) {
            const std::string chunk = text.slice(from, std::min(length, from + chunkChars));
            // Counts characters while `i` counts bytes; utf8::next() moves `i` past each sequence.
            uint64_t index = from;
            for (size_t i = 0; i < chunk.size(); ++index) {
                const char32_t c = utf8::next(chunk, i);
                if (c == char32_t(open))
                    ++depth;
                else if (c == char32_t(close) && --depth == 0)
                    return index;
            }
        }
        return std::nullopt;
    }
    if (closing == std::string_view::npos)
        return std::nullopt;
    const char close = here[0];
    const char open = openers[closing];
    uint64_t depth = 1;
    for (uint64_t to = at; to > 0;) {
        const uint64_t from = to > chunkChars ? to - chunkChars : 0;
        const std::string chunk = text.slice(from, to);
        // UTF-8 is decoded forwards, so the chunk becomes an array first and is then walked from
        // its end, where from + i is a character index.
        std::vector<char32_t> chars;
        chars.reserve(size_t(to - from));
        for (size_t i = 0; i < chunk.size();)
            chars.push_back(utf8::next(chunk, i));
        for (size_t i = chars.size(); i-- > 0;) {
            if (chars[i] == char32_t(close))
                ++depth;
            else if (chars[i] == char32_t(open) && --depth == 0)
                return from + i;
        }
        to = from;
    }
    return std::nullopt;
}

std::vector<std::string> extractWords(const Rope &text)
{
    const std::string whole = text.text();
    std::vector<std::string> out;
    // The views point into `whole`, which must stay unchanged while the set is in use.
    std::unordered_set<std::string_view> seen;
    size_t wordStart = 0;
    uint64_t wordChars = 0;
    // Also called between words, when the count is 0 and nothing is added. The minimum counts
    // characters, so a single two-byte letter is no word.
    const auto endWord = [&](size_t end) {
        if (wordChars >= 2) {
            const std::string_view word = std::string_view(whole).substr(wordStart, end - wordStart);
            if (seen.insert(word).second)
                out.emplace_back(word);
        }
        wordChars = 0;
    };
    for (size_t i = 0; i < whole.size();) {
        const size_t at = i;
        if (isWordChar(utf8::next(whole, i))) {
            if (wordChars++ == 0)
                wordStart = at;
        } else {
            endWord(at);
        }
    }
    // A word that runs to the end of the text has no character after it to end it.
    endWord(whole.size());
    return out;
}

} // namespace tenlowlib
