/*
 * Scores one key against the typed text, then filters, sorts and cuts a list of suggestions by
 * that score. completeFrom() calls rankSuggestions(), which calls completionScore() for each
 * remaining label. The three match kinds sit in score bands 1000 apart, so for keys of ordinary
 * length a better kind wins and position and length only decide within a band.
 */
#include "app/editor_schema/completion_match.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

bool isLowerLetter(QChar c)
{
    return c.toUpper() != c && c.toLower() == c;
}

bool isUpperLetter(QChar c)
{
    return c.toLower() != c && c.toUpper() == c;
}

} // namespace

bool startsSegment(const QString &key, qsizetype i)
{
    if (i <= 0 || i >= key.size())
        return false;
    const QChar before = key.at(i - 1);
    if (before == u'-' || before == u'_' || before == u'.')
        return true;
    return isLowerLetter(before) && isUpperLetter(key.at(i));
}

std::optional<int> completionScore(const QString &key, const QString &typed)
{
    if (typed.isEmpty())
        return 0;
    const QString lowerKey = key.toLower();
    const QString lowerTyped = typed.toLower();
    const int length = int(key.size());
    // Typing "HE" gives "HEX" 3000 - 3 + 100 = 3097 and "hex" 2997, so matching case decides
    // between them.
    if (lowerKey.startsWith(lowerTyped))
        return 3000 - length + (key.startsWith(typed) ? 100 : 0);
    for (qsizetype i = 1; i < key.size(); ++i) {
        // Typing "port" matches "mixed-port" at i = 6, for 2000 - 6 - 10 = 1984.
        if (startsSegment(key, i) && QStringView(lowerKey).mid(i).startsWith(lowerTyped))
            return 2000 - int(i) - length;
    }
    // The loose match must share its first letter; "mxp" then finds "mixed-port" for 1000 - 10 =
    // 990.
    if (lowerKey.isEmpty() || lowerKey.at(0) != lowerTyped.at(0))
        return std::nullopt;
    qsizetype t = 1;
    for (qsizetype k = 1; k < lowerKey.size() && t < lowerTyped.size(); ++k) {
        if (lowerKey.at(k) == lowerTyped.at(t))
            ++t;
    }
    if (t < lowerTyped.size())
        return std::nullopt;
    return 1000 - length;
}

QList<CompletionSuggestion> rankSuggestions(const QString &typed, const QList<CompletionSuggestion> &suggestions)
{
    struct Scored
    {
        int score;
        qsizetype position;
    };
    QSet<QString> seen;
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < suggestions.size(); ++i) {
        const CompletionSuggestion &suggestion = suggestions.at(i);
        if (seen.contains(suggestion.label))
            continue;
        seen.insert(suggestion.label);
        // A label already typed in full would change nothing, but one with a snippet still has
        // text to add.
        if (suggestion.label == typed && !suggestion.insertSnippet)
            continue;
        if (const auto score = completionScore(suggestion.label, typed))
            scored.push_back({*score, i});
    }
    // std::sort is not stable, so the stored position breaks ties.
    std::sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
        return a.score != b.score ? a.score > b.score : a.position < b.position;
    });
    QList<CompletionSuggestion> ranked;
    const qsizetype count = std::min<qsizetype>(qsizetype(scored.size()), kMaxSuggestions);
    ranked.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        ranked.append(suggestions.at(scored[size_t(i)].position));
    return ranked;
}

std::optional<CompletionResult> completeFrom(const QString &typed, const QList<CompletionSuggestion> &suggestions)
{
    if (typed.isEmpty())
        return std::nullopt;
    return CompletionResult{typed, rankSuggestions(typed, suggestions)};
}

QString escapeSnippet(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'$' || c == u'}' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}
