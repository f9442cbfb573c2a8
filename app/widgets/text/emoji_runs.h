#pragma once

// Where the emoji of a text lie, so that they can be set in the colour-emoji
// font while the rest keeps its own. One pass over the grapheme clusters of
// the text (QTextBoundaryFinder), each classified by ICU's emoji properties:
// flags (a pair of regional indicators), keycaps, tag sequences, modifier
// sequences, presentation selectors and zero-width-joiner sequences are
// emoji; a lone regional indicator, a bare digit or a text-style selector
// are not. Linear in the text and without recursion, so a long name costs
// no more than its length.

#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <vector>

struct EmojiRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool emoji = false;

    friend bool operator==(const EmojiRun &, const EmojiRun &) = default;
};

// Alternating runs of plain text and emoji covering the whole text; adjacent
// emoji share one run. Empty for an empty text.
[[nodiscard]] std::vector<EmojiRun> emojiRuns(const QString &text);

// True when the grapheme cluster `cluster` is drawn as an emoji.
[[nodiscard]] bool isEmojiCluster(QStringView cluster);
