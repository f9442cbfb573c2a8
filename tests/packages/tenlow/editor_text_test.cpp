// The editor helpers over a rope: folds, guides, the matching bracket and
// the words, on small YAML and JavaScript texts.

#include "packages/tenlow/editor_text.h"
#include "packages/tenlow/rope_bridge.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace {

// Expected ranges count these lines from 0: "proxies:" is 0, the blank line is 3, "rules:" is 6
// and the MATCH entry is 7.
const QString yamlProfile = QStringLiteral("proxies:\n"
                                           "  - name: a\n"
                                           "    type: ss\n"
                                           "\n"
                                           "  - name: b\n"
                                           "    type: vmess\n"
                                           "rules:\n"
                                           "  - MATCH,DIRECT\n");

const QString overrideScript = QStringLiteral("function main(config) {\n"
                                              "  const list = [\n"
                                              "    1, 2,\n"
                                              "  ];\n"
                                              "  return { ...config };\n"
                                              "}");

// Both line numbers are zero-based and the end line is included in the fold.
TenlowFoldRange fold(qint32 start, qint32 end)
{
    return TenlowFoldRange{.startLine = start, .endLine = end};
}

// The columns are the indentation of the block's first line with tabs expanded, so a header behind
// one tab has 4 columns at tab width 4 and 2 at width 2.
GuideBlock guide(qint32 start, qint32 end, qint32 level, qint32 columns)
{
    return GuideBlock{.startLine = start, .endLine = end, .indentLevel = level, .leadingColumns = columns};
}

// Folds are computed by a task that works on the rope, so the task is awaited to its end before
// the rope is disposed.
QList<TenlowFoldRange> foldsOf(const QString &text, quint64 tabWidth = 2)
{
    RopeBridge rope = RopeBridge::create(text);
    QList<TenlowFoldRange> folds = awaitTask(foldsComputeAll(rope, tabWidth));
    rope.dispose();
    return folds;
}

// Unlike the folds, guides are returned directly and need no awaiting. Both viewport lines, first
// and last, are included.
QList<GuideBlock> guidesOf(const QString &text, quint64 first, quint64 last, quint64 tabWidth = 2)
{
    RopeBridge rope = RopeBridge::create(text);
    QList<GuideBlock> guides = guidesComputeViewport(rope, first, last, tabWidth);
    rope.dispose();
    return guides;
}

} // namespace

TEST(TenlowEditorText, FoldsAreIndentedBlocksAndBracketPairsOverLines)
{
    tenlowtest::ensureInitialised();
    const struct
    {
        const char *name;
        QString text;
        QList<TenlowFoldRange> folds;
    } cases[] = {
        // A blank line inside a block does not end it; a block ends at its
        // last line that is not blank.
        {"yaml", yamlProfile, {fold(0, 5), fold(1, 2), fold(4, 5), fold(6, 7)}},
        // The bracket pair outlasts the indented block on the same first line.
        {"script", overrideScript, {fold(0, 5), fold(1, 3)}},
        {"brackets on one line", QStringLiteral("a: [1, {b: 2}]\nc: d"), {}},
        {"an unmatched bracket", QStringLiteral("(\nx\n]"), {}},
        {"empty", QString(), {}},
        // With a tab width of 2 the tab is less indented than four blanks.
        {"tabs", QStringLiteral("a\n\tb\n    c\nd"), {fold(0, 2), fold(1, 2)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldsOf(c.text), c.folds) << c.name;
}

TEST(TenlowEditorText, GuidesAreTheBlocksThatTouchTheViewport)
{
    tenlowtest::ensureInitialised();
    QString longList = QStringLiteral("root:\n");
    for (int i = 0; i < 3000; ++i)
        longList += QStringLiteral("  - item\n    key: %1\n").arg(i);
    const struct
    {
        const char *name;
        QString text;
        quint64 first;
        quint64 last;
        quint64 tabWidth;
        QList<GuideBlock> guides;
    } cases[] = {
        {"inside two blocks", overrideScript, 2, 2, 2, {guide(0, 4, 0, 0), guide(1, 2, 1, 2)}},
        {"below every block", overrideScript, 5, 5, 2, {}},
        {"yaml viewport", yamlProfile, 3, 6, 2, {guide(0, 5, 0, 0), guide(4, 5, 1, 2), guide(6, 7, 0, 0)}},
        {"tab width 4", QStringLiteral("a\n\tb\n\t\tc"), 2, 2, 4, {guide(0, 2, 0, 0), guide(1, 2, 1, 4)}},
        {"tab width 2", QStringLiteral("a\n\tb\n\t\tc"), 2, 2, 2, {guide(0, 2, 0, 0), guide(1, 2, 1, 2)}},
        // The header lies thousands of lines above the viewport.
        {"far header", longList, 3000, 3001, 2,
         {guide(0, 6000, 0, 0), guide(2999, 3000, 1, 2), guide(3001, 3002, 1, 2)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(guidesOf(c.text, c.first, c.last, c.tabWidth), c.guides) << c.name;
}

TEST(TenlowEditorText, AMatchingBracketCountsItsOwnKindAndCodePoints)
{
    tenlowtest::ensureInitialised();
    // Positions count code points: the emoji is 9 and the bracket after it is 10, although the
    // emoji takes two QChars and the bracket would be at 11 in the QString.
    const QString text = QStringLiteral("a(b[c]{d}😀)e)");
    const QString far = QStringLiteral("(") + QString(10'000, u'x') + QStringLiteral(")");
    const struct
    {
        QString text;
        quint64 at;
        std::optional<quint64> match;
    } cases[] = {
        {text, 1, 10}, {text, 10, 1}, {text, 3, 5}, {text, 5, 3}, {text, 6, 8},
        {text, 12, std::nullopt}, // a closer without an opener
        {text, 0, std::nullopt},  // no bracket
        {QStringLiteral("(()"), 0, std::nullopt},
        {QStringLiteral("(())"), 1, 2},
        {QStringLiteral("([)]"), 0, 2},
        {far, 0, 10'001},
        {far, 10'001, 0},
    };
    // Other kinds of bracket are skipped, not checked for nesting, so in "([)]" the opener at 0
    // pairs with 2. In "(()" the inner pair uses up the one closer, which leaves the opener at 0
    // without a match.
    for (const auto &c : cases) {
        RopeBridge rope = RopeBridge::create(c.text);
        EXPECT_EQ(foldsFindMatchingBracket(rope, c.at), c.match) << c.text.left(20).toStdString() << " at " << c.at;
        rope.dispose();
    }
}

TEST(TenlowEditorText, WordsAreRunsOfLettersDigitsUnderscoresAndHyphens)
{
    tenlowtest::ensureInitialised();
    const struct
    {
        QString text;
        QList<QString> words;
    } cases[] = {
        {QStringLiteral("name: proxy-a\n  type: ss # 中文 x\nname"),
         {QStringLiteral("name"), QStringLiteral("proxy-a"), QStringLiteral("type"), QStringLiteral("ss"),
          QStringLiteral("中文")}},
        {QStringLiteral("a_b,c-d;ü1 e"), {QStringLiteral("a_b"), QStringLiteral("c-d"), QStringLiteral("ü1")}},
        {QStringLiteral("😀😀 ok😀go"), {QStringLiteral("ok"), QStringLiteral("go")}},
        {QStringLiteral("x y z"), {}},
        {QString(), {}},
    };
    // Words come in the order of their first appearance and a repeated one is listed once, so the
    // second "name" adds nothing. Single characters such as "x" and "e" are left out, letters
    // beyond ASCII count, and an emoji separates words as a blank does.
    for (const auto &c : cases) {
        RopeBridge rope = RopeBridge::create(c.text);
        EXPECT_EQ(awaitTask(wordsExtract(rope)), c.words) << c.text.toStdString();
        rope.dispose();
    }
}
