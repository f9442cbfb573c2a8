#include "app/editor_schema/completion_match.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

CompletionSuggestion labelled(const QString &label, std::optional<QString> snippet = std::nullopt)
{
    return {label, std::nullopt, std::move(snippet)};
}

QStringList labelsOf(const QList<CompletionSuggestion> &suggestions)
{
    QStringList labels;
    for (const CompletionSuggestion &suggestion : suggestions)
        labels.append(suggestion.label);
    return labels;
}

} // namespace

TEST(CompletionScore, PrefixSegmentAndLooseMatches)
{
    struct Case
    {
        QString key;
        QString typed;
        std::optional<int> score;
    };
    const Case cases[] = {
        {u"mixed-port"_s, u"mi"_s, 3090},
        {u"mixed-port"_s, u"Mi"_s, 2990},
        {u"mixed-port"_s, u"port"_s, 1984},
        {u"socks-port"_s, u"port"_s, 1984},
        {u"port"_s, u"port"_s, 3096},
        {u"healthCheck"_s, u"hc"_s, 989},
        {u"healthCheck"_s, u"check"_s, 2000 - 6 - 11},
        {u"mixed-port"_s, u"xp"_s, std::nullopt},
        {u"mixed-port"_s, u"mt"_s, 990},
        {u"mixed-port"_s, u"mz"_s, std::nullopt},
        {u"a.b_c"_s, u"c"_s, 2000 - 4 - 5},
        {u"mixed-port"_s, u""_s, 0},
        {u""_s, u"x"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(completionScore(c.key, c.typed), c.score) << c.key.toStdString() << " / " << c.typed.toStdString();
}

TEST(CompletionScore, SegmentsStartAfterSeparatorsAndAtCaseRises)
{
    EXPECT_TRUE(startsSegment(u"a-b"_s, 2));
    EXPECT_TRUE(startsSegment(u"a_b"_s, 2));
    EXPECT_TRUE(startsSegment(u"a.b"_s, 2));
    EXPECT_TRUE(startsSegment(u"healthCheck"_s, 6));
    EXPECT_FALSE(startsSegment(u"HTTPProxy"_s, 4)); // upper before upper
    EXPECT_FALSE(startsSegment(u"a1B"_s, 2));       // a digit is no lower-case letter
    EXPECT_FALSE(startsSegment(u"abc"_s, 1));
}

TEST(RankSuggestions, FirstOfEachLabelIsScoredEvenWhenDropped)
{
    // The first "port" equals the typed text without a snippet and goes; the
    // later one with a snippet is a duplicate label and goes too.
    const auto ranked = rankSuggestions(u"port"_s, {labelled(u"port"_s), labelled(u"port"_s, u"port: "_s),
                                                    labelled(u"mixed-port"_s)});
    EXPECT_EQ(labelsOf(ranked), QStringList{u"mixed-port"_s});

    const auto kept = rankSuggestions(u"port"_s, {labelled(u"port"_s, u"port: "_s), labelled(u"port"_s)});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.front().insertSnippet, u"port: "_s);
    EXPECT_EQ(completionScore(u"port"_s, u"port"_s), 3100 - 4);
}

TEST(RankSuggestions, OrdersByScoreThenInputAndKeepsTheBestSixty)
{
    const auto ranked = rankSuggestions(u"p"_s, {labelled(u"pb"_s), labelled(u"x-p"_s), labelled(u"pa"_s),
                                                 labelled(u"paa"_s), labelled(u"q"_s)});
    EXPECT_EQ(labelsOf(ranked), (QStringList{u"pb"_s, u"pa"_s, u"paa"_s, u"x-p"_s}));

    QList<CompletionSuggestion> many;
    for (int i = 0; i < 70; ++i)
        many.append(labelled(u"k"_s + QString(i % 7 + 1, u'x') + QString::number(i)));
    const auto best = rankSuggestions(u"k"_s, many);
    ASSERT_EQ(best.size(), kMaxSuggestions);
    // Left out: the nine labels of ten characters and, of the ten of nine,
    // the last in input order.
    const QStringList labels = labelsOf(best);
    for (const QString &label : labels)
        EXPECT_LE(label.size(), 9) << label.toStdString();
    EXPECT_TRUE(labels.contains(u"kxxxxxxx6"_s));
    EXPECT_TRUE(labels.contains(u"kxxxxxx61"_s));
    EXPECT_FALSE(labels.contains(u"kxxxxxx68"_s));
}

TEST(CompleteFrom, NoneForNothingTypedAndAnEmptyListForNoMatch)
{
    EXPECT_EQ(completeFrom(QString(), {labelled(u"a"_s)}), std::nullopt);
    EXPECT_EQ(completeFrom(u"z"_s, {labelled(u"a"_s)}), (CompletionResult{u"z"_s, {}}));
    EXPECT_EQ(completeFrom(u"a"_s, {labelled(u"ab"_s)}), (CompletionResult{u"a"_s, {labelled(u"ab"_s)}}));
}
