#include "app/widgets/text/emoji_runs.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <utility>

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

// The code point at `at` and the number of UTF-16 units it takes.
std::pair<char32_t, qsizetype> pointAt(const QString &text, qsizetype at)
{
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text[at + 1]), 2};
    return {unit.unicode(), 1};
}

// The end of a flag starting at `start`: a pair of regional indicators and
// the marks that extend it, or -1 when no pair starts there. Qt 6.4's
// grapheme finder splits a pair that follows a pictograph ("⚡🇯🇵" gives
// ⚡|🇯|🇵), so pairs are counted here from the start of their run.
qsizetype flagEnd(const QString &text, qsizetype start)
{
    const auto [first, firstUnits] = pointAt(text, start);
    if (!has(first, UCHAR_REGIONAL_INDICATOR) || start + firstUnits >= text.size())
        return -1;
    const auto [second, secondUnits] = pointAt(text, start + firstUnits);
    if (!has(second, UCHAR_REGIONAL_INDICATOR))
        return -1;
    qsizetype end = start + firstUnits + secondUnits;
    while (end < text.size()) {
        const auto [point, units] = pointAt(text, end);
        const auto kind = u_getIntPropertyValue(UChar32(point), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind != U_GCB_EXTEND && kind != U_GCB_ZWJ && kind != U_GCB_SPACING_MARK)
            break;
        end += units;
    }
    return end;
}

} // namespace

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
        qsizetype end = flagEnd(text, start);
        if (end > 0) {
            clusters.setPosition(end);
        } else {
            end = clusters.toNextBoundary();
            if (end <= start)
                end = text.size();
        }
        const bool emoji = isEmojiCluster(QStringView(text).mid(start, end - start));
        if (!runs.empty() && runs.back().emoji == emoji)
            runs.back().length += end - start;
        else
            runs.push_back(EmojiRun{.start = start, .length = end - start, .emoji = emoji});
        start = end;
    }
    return runs;
}
