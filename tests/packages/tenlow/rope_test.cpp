// The text rope through the bindings, against a plain model of the text:
// code points in a std::u32string with its line starts.

#include "packages/tenlow/editor_text.h"
#include "packages/tenlow/rope_bridge.h"
#include "packages/tenlow/tenlow_errors.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The length passed on counts code points, not UTF-16 units: an emoji is one character in the
// model but takes two QChars in the resulting QString. The tests therefore count in the model and
// use a QString only to compare text.
QString qstringOf(std::u32string_view chars)
{
    return QString::fromUcs4(chars.data(), qsizetype(chars.size()));
}

// What the rope must answer, computed the plain way.
class RopeModel
{
public:
    explicit RopeModel(std::u32string chars) : _chars(std::move(chars))
    {
        _starts.assign(1, 0);
        for (size_t i = 0; i < _chars.size(); ++i) {
            if (_chars[i] == U'\n')
                _starts.push_back(i + 1);
        }
    }

    // The line starts after `at` move by the text's length; each line break
    // of the text starts a line.
    void insert(size_t at, std::u32string_view text)
    {
        _chars.insert(at, text);
        // upper_bound leaves a line starting exactly at `at` where it is, since the new text
        // becomes the beginning of that line. Inserting "x\n" at 3 into "ab\ncd" keeps starts 0
        // and 3 and adds 5.
        const auto after = std::upper_bound(_starts.begin(), _starts.end(), at);
        std::for_each(after, _starts.end(), [&](size_t &start) { start += text.size(); });
        std::vector<size_t> added;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == U'\n')
                added.push_back(at + i + 1);
        }
        // The added starts lie in at + 1 to at + text.size(), and the moved ones are beyond that,
        // so putting them in at `after` keeps `_starts` sorted without duplicates, which the
        // binary searches need. `after` is still valid here because the shift changed values, not
        // the vector's size.
        _starts.insert(after, added.begin(), added.end());
    }
    // The lines whose break is removed go; those after move back.
    void remove(size_t start, size_t end)
    {
        _chars.erase(start, end - start);
        // A break at index i starts a line at i + 1, so removing the characters [start, end) drops
        // the starts in (start, end]. For "ab\ncd" with starts {0, 3}, remove(2, 3) takes the
        // break away and drops 3, leaving {0}. An empty range finds `first` equal to `last` and
        // drops nothing.
        const auto first = std::upper_bound(_starts.begin(), _starts.end(), start);
        const auto last = std::upper_bound(first, _starts.end(), end);
        std::for_each(last, _starts.end(), [&](size_t &at) { at -= end - start; });
        _starts.erase(first, last);
    }

    [[nodiscard]] size_t lenChars() const { return _chars.size(); }
    [[nodiscard]] size_t lenLines() const { return _starts.size(); }
    // One past the last line is a valid argument and answers the length of the text, so line
    // ranges can use it as their end.
    [[nodiscard]] size_t lineToChar(size_t line) const { return line == lenLines() ? lenChars() : _starts[line]; }
    [[nodiscard]] size_t charToLine(size_t at) const
    {
        return size_t(std::upper_bound(_starts.begin(), _starts.end(), at) - _starts.begin()) - 1;
    }
    [[nodiscard]] QString slice(size_t start, size_t end) const
    {
        return qstringOf(std::u32string_view(_chars).substr(start, end - start));
    }
    [[nodiscard]] QString line(size_t line) const
    {
        // A line is given without its break, hence the 1 taken off the next line's start. The last
        // line has no break and runs to the end of the text.
        const size_t end = line + 1 < lenLines() ? _starts[line + 1] - 1 : lenChars();
        return slice(_starts[line], end);
    }
    [[nodiscard]] QString text() const { return qstringOf(_chars); }

private:
    std::u32string _chars;
    std::vector<size_t> _starts;
};

// Random text from ASCII, line breaks, accented and CJK letters and emoji
// outside the Basic Multilingual Plane.
class RandomText
{
public:
    // mt19937 yields the same sequence for the same seed everywhere, and the values are reduced
    // with % instead of a library distribution, so a failing edit number can be reproduced.
    explicit RandomText(unsigned seed) : _random(seed) {}

    std::u32string make(size_t length, int breakPercent = 3)
    {
        static constexpr char32_t extra[] = {U'é', U'ß', U'中', U'文', U'😀', U'🚀', U'👍', U'\t', U' '};
        std::u32string out;
        out.reserve(length);
        for (size_t i = 0; i < length; ++i) {
            const int roll = int(_random() % 100);
            // The branches share one roll: by default 0 to 2 gives a break, 3 to 14 one of the
            // extra characters and the rest a letter. At 15 percent or more for breaks the middle
            // branch is never reached, so the text is then only breaks and lower-case letters.
            if (roll < breakPercent)
                out += U'\n';
            else if (roll < 15)
                out += extra[_random() % std::size(extra)];
            else
                out += char32_t(U'a' + _random() % 26);
        }
        return out;
    }

    // The result is below `bound`, so callers pass the length plus one when the end of the text is
    // a valid position too. A bound of 0 gives 0 instead of a division by zero.
    size_t below(size_t bound) { return bound == 0 ? 0 : size_t(_random() % bound); }

private:
    std::mt19937 _random;
};

// The library's own check of the rope's tree: balanced, its counts adding
// up. Lookups that grow with the logarithm of the text depend on it.
bool isWellFormed(const RopeBridge &rope)
{
    using Check = qint32 (*)(const void *);
    // The check is looked up by name in the loaded library. If it can't be found the answer is
    // false, so a missing export fails the test instead of passing it unnoticed.
    auto *check = reinterpret_cast<Check>(tenlowtest::testExport("tenlow_test_rope_well_formed"));
    const tenlow::HandleLease lease = rope.lease();
    return check && check(reinterpret_cast<const void *>(quintptr(lease.address()))) == 1;
}

// Turns an abort into its text so that a table can compare it. A call that returns gives "no
// abort", which matches none of the expected texts, and an exception of another type passes
// through and fails the test.
std::string abortText(const std::function<void()> &call)
{
    try {
        call();
        return "no abort";
    } catch (const TenlowAbortError &e) {
        return e.text().toStdString();
    }
}

} // namespace

TEST(TenlowRope, SmallTextsAnswerAtTheirEdges)
{
    tenlowtest::ensureInitialised();
    const struct
    {
        QString text;
        quint64 chars;
        quint64 lines;
        QList<QString> allLines;
        // (character, its line) pairs, the end of the text included.
        std::vector<std::pair<quint64, quint64>> charLines;
    } cases[] = {
        {QString(), 0, 1, {QString()}, {{0, 0}}},
        {QStringLiteral("a\n"), 2, 2, {QStringLiteral("a"), QString()}, {{0, 0}, {1, 0}, {2, 1}}},
        {QStringLiteral("\n\n"), 2, 3, {QString(), QString(), QString()}, {{0, 0}, {1, 1}, {2, 2}}},
        {QStringLiteral("😀\n中b"), 4, 2, {QStringLiteral("😀"), QStringLiteral("中b")}, {{1, 0}, {2, 1}, {4, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RopeBridge rope = RopeBridge::create(c.text);
        EXPECT_EQ(rope.lenChars(), c.chars);
        EXPECT_EQ(rope.lenLines(), c.lines);
        EXPECT_EQ(rope.getText(), c.text);
        EXPECT_EQ(rope.cachedLinesRange(0, c.lines), c.allLines);
        // An empty range is allowed even where it starts at the line count, as it does for the
        // texts of one line.
        EXPECT_EQ(rope.cachedLinesRange(1, 1), QList<QString>());
        EXPECT_EQ(rope.lineToChar(c.lines), c.chars);
        for (quint64 line = 0; line < c.lines; ++line)
            EXPECT_EQ(rope.line(line), c.allLines[qsizetype(line)]) << line;
        for (const auto &[at, line] : c.charLines)
            EXPECT_EQ(rope.charToLine(at), line) << at;
        // An empty removal changes nothing, wherever it is.
        rope.remove(c.chars, c.chars);
        rope.remove(0, 0);
        EXPECT_EQ(rope.getText(), c.text);
        rope.dispose();
    }
}

TEST(TenlowRope, RandomEditsOfAMegabyteAgreeWithAPlainModel)
{
    tenlowtest::ensureInitialised();
    RandomText random(20240611);
    RopeModel model(random.make(900'000));
    const RopeBridge rope = RopeBridge::create(model.text());
    // Makes sure that the text really passes a megabyte. About 12 in 100 characters come from the
    // extra set, which averages 24/9 bytes in UTF-8, so 900,000 characters make roughly 1.08
    // million bytes.
    ASSERT_GT(model.text().toUtf8().size(), 1'000'000);
    for (int edit = 0; edit < 400; ++edit) {
        SCOPED_TRACE(edit);
        // Six kinds in ten insert and four remove. Kind 0 pastes 3000 characters, kind 1 inserts
        // short text rich in line breaks, and kind 9 removes up to 4999 characters; the others
        // change at most 11 or 29. Lengths of 0 occur too, so empty edits are covered.
        const int kind = int(random.below(10));
        if (kind < 6) {
            // Mostly typing; now and then a paste that spans many leaves.
            const size_t at = random.below(model.lenChars() + 1);
            const std::u32string text = random.make(kind == 0 ? 3000 : random.below(12), kind == 1 ? 40 : 3);
            rope.insert(at, qstringOf(text));
            model.insert(at, text);
        } else {
            const size_t start = random.below(model.lenChars() + 1);
            const size_t length = kind == 9 ? random.below(5000) : random.below(30);
            const size_t end = std::min(model.lenChars(), start + length);
            rope.remove(start, end);
            model.remove(start, end);
        }
        // The positions below are drawn from the model's sizes. If the sizes differed, the rope
        // could be asked for something out of its range, so the test stops here instead of going
        // on.
        ASSERT_EQ(rope.lenChars(), model.lenChars());
        ASSERT_EQ(rope.lenLines(), model.lenLines());
        const size_t line = random.below(model.lenLines());
        EXPECT_EQ(rope.line(line), model.line(line));
        EXPECT_EQ(rope.lineToChar(line), model.lineToChar(line));
        const size_t at = random.below(model.lenChars() + 1);
        EXPECT_EQ(rope.charToLine(at), model.charToLine(at));
        const size_t start = random.below(model.lenChars() + 1);
        const size_t end = std::min(model.lenChars(), start + random.below(2000));
        EXPECT_EQ(rope.slice(start, end), model.slice(start, end));
        const size_t first = random.below(model.lenLines());
        const size_t last = std::min(model.lenLines(), first + 6);
        QList<QString> lines;
        for (size_t l = first; l < last; ++l)
            lines.append(model.line(l));
        EXPECT_EQ(rope.cachedLinesRange(first, last), lines);
        // Comparing the whole text copies over a megabyte, so it is done at edits 99, 199, 299 and
        // 399 only; the lookups above sample every edit.
        if (edit % 100 == 99) {
            ASSERT_EQ(rope.getText(), model.text());
        }
        if (edit % 20 == 0) {
            ASSERT_TRUE(isWellFormed(rope));
        }
    }
    EXPECT_EQ(rope.getText(), model.text());
    EXPECT_TRUE(isWellFormed(rope));
}

TEST(TenlowRope, AnIndexOutOfRangeAbortsNamingTheIndexAndTheLength)
{
    tenlowtest::ensureInitialised();
    const RopeBridge rope = RopeBridge::create(QStringLiteral("ab\ncd"));
    const struct
    {
        // The text "ab\ncd" has 5 characters and 2 lines, and most bad indices lie just past what
        // their call accepts. A position may equal the length in charToLine, while the bracket
        // search needs a character there and so refuses 5. The backwards ranges use bounds that
        // are valid by themselves, so only their order can be at fault.
        const char *name;
        std::function<void()> call;
        std::string abort;
    } cases[] = {
        {"line", [&] { (void)rope.line(2); }, "function 12: line 2 is out of range: the text has 2 lines"},
        {"lineToChar", [&] { (void)rope.lineToChar(3); }, "function 13: line 3 is out of range: the text has 2 lines"},
        {"charToLine", [&] { (void)rope.charToLine(6); },
         "function 6: character index 6 is out of range: the text has 5 characters"},
        {"insert", [&] { rope.insert(6, QStringLiteral("x")); },
         "function 9: character index 6 is out of range: the text has 5 characters"},
        {"remove backwards", [&] { rope.remove(3, 2); }, "function 14: the range 3..2 ends before it starts"},
        {"remove past the end", [&] { rope.remove(4, 6); },
         "function 14: character index 6 is out of range: the text has 5 characters"},
        {"slice", [&] { (void)rope.slice(0, 9); },
         "function 15: character index 9 is out of range: the text has 5 characters"},
        {"cachedLinesRange", [&] { (void)rope.cachedLinesRange(1, 3); },
         "function 5: line 3 is out of range: the text has 2 lines"},
        {"cachedLinesRange backwards", [&] { (void)rope.cachedLinesRange(2, 1); },
         "function 5: the line range 2..1 ends before it starts"},
        {"matching bracket at the end", [&] { (void)foldsFindMatchingBracket(rope, 5); },
         "function 18: character index 5 is out of range: the text has 5 characters"},
        {"guides", [&] { (void)guidesComputeViewport(rope, 0, 2, 2); },
         "function 19: line 2 is out of range: the text has 2 lines"},
        {"guides without a tab width", [&] { (void)guidesComputeViewport(rope, 0, 1, 0); },
         "function 19: the tab width must be at least 1"},
        {"folds without a tab width", [&] { (void)awaitTask(foldsComputeAll(rope, 0)); },
         "function 17: the tab width must be at least 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(abortText(c.call), c.abort) << c.name;
    // The refused insert and removals must have left the text as it was.
    EXPECT_EQ(rope.getText(), QStringLiteral("ab\ncd"));
}

TEST(TenlowRope, CallsReleaseTheirReferenceAndDisposeReleasesTheRope)
{
    tenlowtest::ensureInitialised();
    // The count covers the whole process, so it has to start at zero: a rope still held from an
    // earlier test would spoil the checks below.
    ASSERT_EQ(tenlowtest::liveObjects("RopeBridge"), 0);
    RopeBridge rope = RopeBridge::create(QStringLiteral("one\ntwo"));
    rope.insert(3, QStringLiteral("!"));
    EXPECT_EQ(abortText([&] { (void)rope.line(9); }).substr(0, 12), "function 12:");
    EXPECT_EQ(awaitTask(wordsExtract(rope)), QList<QString>({QStringLiteral("one"), QStringLiteral("two")}));
    // A call that succeeded, one that aborted and one that ran as a task are behind us. One live
    // object means that none of them kept a reference of its own.
    EXPECT_EQ(tenlowtest::liveObjects("RopeBridge"), 1);
    const RopeBridge copy = rope;
    rope.dispose();
    // Disposing one handle releases the rope although `copy` is still in scope, and using the copy
    // afterwards throws instead of reaching a released object.
    EXPECT_EQ(tenlowtest::liveObjects("RopeBridge"), 0);
    EXPECT_THROW((void)copy.lenChars(), TenlowStateError);
}

TEST(TenlowRope, AReadOnTheLibrarysThreadSeesOneWholeVersion)
{
    tenlowtest::ensureInitialised();
    // Every edit appends one word, so each version's words are w0 up to some
    // wN: a read that saw parts of two versions would give something else.
    const RopeBridge rope = RopeBridge::create(QStringLiteral("w0\n"));
    const int edits = 300;
    // The extraction is started before the edits and awaited after them, so the two may overlap.
    // Which version it reads is left open: any unbroken run from w0 passes.
    auto words = wordsExtract(rope);
    for (int i = 1; i <= edits; ++i)
        rope.insert(rope.lenChars(), QStringLiteral("w%1\n").arg(i));
    const QList<QString> seen = awaitTask(std::move(words));
    ASSERT_FALSE(seen.isEmpty());
    for (qsizetype i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], QStringLiteral("w%1").arg(i));
    // A read started after the last edit must see all of them: w0 and the 300 appended words.
    EXPECT_EQ(awaitTask(wordsExtract(rope)).size(), edits + 1);
}
