/*
 * Splits a text into runs that are wholly emoji or wholly other text. emojiRuns walks the grapheme
 * clusters, asks isEmojiCluster about each and merges neighbours with the same answer, so the runs
 * cover the text in order without gaps. Positions and lengths count UTF-16 units.
 */
#include "app/widgets/emoji_runs.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextSelector = 0xFE0E;
constexpr char32_t kEmojiSelector = 0xFE0F;
constexpr char32_t kKeycapMark = 0x20E3;

bool has(char32_t c, UProperty property)
{
    return u_hasBinaryProperty(UChar32(c), property);
}

bool isKeycapBase(char32_t c)
{
    return (c >= U'0' && c <= U'9') || c == U'#' || c == U'*';
}

bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

} // namespace

// Unfilled points stay 0, which matches no selector or mark: "1" alone is refused, while "1"
// followed by U+FE0F and U+20E3 is a keycap and accepted.
bool isEmojiCluster(QStringView cluster)
{
    // Most names are Latin text: no ASCII letter or mark starts an emoji.
    if (!cluster.isEmpty() && cluster[0].unicode() < 0x80 && !isKeycapBase(cluster[0].unicode()))
        return false;
    // The first three code points decide, apart from a joiner anywhere.
    char32_t points[3] = {0, 0, 0};
    int count = 0;
    for (qsizetype i = 0; i < cluster.size() && count < 3; ++i) {
        const QChar unit = cluster[i];
        if (unit.isHighSurrogate() && i + 1 < cluster.size() && cluster[i + 1].isLowSurrogate()) {
            // A surrogate pair counts as one code point; an unpaired half is taken as it is.
            points[count++] = QChar::surrogateToUcs4(unit, cluster[i + 1]);
            ++i;
        } else {
            points[count++] = unit.unicode();
        }
    }
    if (count == 0)
        return false;
    const char32_t first = points[0];
    const char32_t second = points[1];
    if (has(first, UCHAR_REGIONAL_INDICATOR))
        return has(second, UCHAR_REGIONAL_INDICATOR);
    if (isKeycapBase(first))
        return second == kKeycapMark || (second == kEmojiSelector && points[2] == kKeycapMark);
    // Must come before the presentation test, or a pictograph that asks for text style would still
    // count as emoji.
    if (second == kTextSelector)
        return false;
    if (has(first, UCHAR_EMOJI_PRESENTATION))
        return true;
    if (!has(first, UCHAR_EMOJI) && !has(first, UCHAR_EXTENDED_PICTOGRAPHIC))
        return false;
    // A text-style pictograph becomes an emoji by a selector, a skin-tone
    // modifier, a tag sequence or by joining another pictograph.
    return second == kEmojiSelector || has(second, UCHAR_EMOJI_MODIFIER) || isTag(second)
           || cluster.contains(QChar(char16_t(kZeroWidthJoiner)));
}

std::vector<EmojiRun> emojiRuns(const QString &text)
{
    std::vector<EmojiRun> runs;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        // The finder returns -1 when it has no further boundary; taking the rest of the text keeps
        // the loop moving forward.
        if (end <= start)
            end = text.size();
        const bool emoji = isEmojiCluster(QStringView(text).mid(start, end - start));
        // "ab" followed by U+1F600 gives {0, 2, false} and {2, 2, true}, the emoji being two units
        // long.
        if (!runs.empty() && runs.back().emoji == emoji)
            runs.back().length += end - start;
        else
            runs.push_back(EmojiRun{.start = start, .length = end - start, .emoji = emoji});
        start = end;
    }
    return runs;
}
