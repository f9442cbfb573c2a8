/*
 * Turns icon-set text into icons and recommends icons for a name. `parseIconSet` checks the
 * document and keeps usable, distinct URLs. For a recommendation, `scoreFor` passes the icon names
 * to `matchIconNames`, which returns only positions and scores, and `scoredBy` joins these back to
 * the icons; `rankIconMatches` then removes repeats, sorts and cuts the list. Names and targets
 * are compared in a compact form of a-z and 0-9. Labels come from one table shared by the whole
 * process and guarded by a lock.
 */
#include "app/models/icon_set.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/records/format_exception.h"
#include "app/foundation/records/record_json.h"

#include <QCache>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <mutex>

REC_INSTANTIATE(IconSetIcon);
REC_INSTANTIATE(IconSet);

namespace icon_set_detail {

// The text before the last "." when that dot is not the first character.
QString withoutExtension(const QString &name)
{
    // Testing for more than 0 also covers -1, no dot at all. "a.b.png" gives "a.b", while ".png"
    // stays whole instead of becoming empty.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Labels depend on the name alone, so they are remembered by name; the
// table is shared by the screens and bounded.
class LabelTable
{
public:
    QString labelFor(const QString &name)
    {
        // Held for the lookup too, because `QCache::object` changes the order of recent use. The
        // text is returned by value, since a later insert may evict the entry.
        std::lock_guard lock(_mutex);
        if (const QString *known = _labels.object(name))
            return *known;
        QString label = withoutExtension(name).replace(u'_', u' ');
        // The cache owns the new string and may delete it, so the caller gets the separate
        // `label`. Each entry costs 1 by default, which makes the limit 20000 names.
        _labels.insert(name, new QString(label));
        return label;
    }

private:
    std::mutex _mutex;
    QCache<QString, QString> _labels{20000};
};

LabelTable &labelTable()
{
    static LabelTable table;
    return table;
}

// The last non-empty segment of the URL's path, percent-decoded.
QString lastPathSegment(const QUrl &url)
{
    // Split while still encoded and decoded afterwards, so that an escaped slash does not cut a
    // segment: "/x/a%2Fb.png" gives "a/b.png", not "b.png".
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return QString();
    return QUrl::fromPercentEncoding(segments.last().toUtf8());
}

bool isImageUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString trimmedText(const Json &value)
{
    // A value of another type reads as empty instead of raising, so an icon with a numeric name
    // falls back to its URL and a set with one has no name.
    return value.is_string() ? rec::fromJsonText(value).trimmed() : QString();
}

constexpr int sameScore = 3;
constexpr int targetHoldsNameScore = 2;
constexpr int nameHoldsTargetScore = 1;
// Compact texts shorter than this count only when equal; a name such as "a" would otherwise be
// found inside a great many targets.
constexpr qsizetype minContainedLength = 3;

} // namespace icon_set_detail

REC_JSON_WRITERS(IconSetIcon)

IconSetIcon IconSetIcon::fromJson(const Json &json)
{
    return rec::readJson<IconSetIcon>(json);
}

QString IconSetIcon::label() const
{
    return icon_set_detail::labelTable().labelFor(name);
}

QString IconSet::cover() const
{
    return icons.isEmpty() ? QString() : icons.first().url;
}

QString IconSet::updatingKey() const
{
    return QStringLiteral("icon_set_") + QString::number(id);
}

ParsedIconSet parseIconSet(const QString &text)
{
    using namespace icon_set_detail;
    const Json document = parseBoundedJson(text.toUtf8());
    if (!document.is_object())
        throw FormatException(QStringLiteral("Not an icon set"));
    const auto items = document.find("icons");
    if (items == document.end() || !items->is_array())
        throw FormatException(QStringLiteral("Not an icon set"));

    ParsedIconSet out;
    QSet<QString> seenUrls;
    for (const Json &item : *items) {
        if (!item.is_object())
            continue;
        const auto urlValue = item.find("url");
        if (urlValue == item.end() || !urlValue->is_string())
            continue;
        const QString urlText = rec::fromJsonText(*urlValue);
        const QUrl url(urlText);
        // Repeats are found by the exact text of the URL, so two spellings of one address count as
        // two icons.
        if (!isImageUrl(url) || seenUrls.contains(urlText))
            continue;
        seenUrls.insert(urlText);
        const auto nameValue = item.find("name");
        QString name = nameValue == item.end() ? QString() : trimmedText(*nameValue);
        if (name.isEmpty())
            name = lastPathSegment(url);
        out.icons.append(IconSetIcon{.name = name, .url = urlText});
    }
    if (out.icons.isEmpty())
        throw FormatException(QStringLiteral("An icon set without icons"));
    if (const auto name = document.find("name"); name != document.end())
        out.name = trimmedText(*name);
    return out;
}

QString compactIconName(const QString &text)
{
    QString out;
    // Lower-casing comes before the filter, so letters outside ASCII whose lower case is an ASCII
    // letter survive, such as the Kelvin sign, which becomes "k". A text wholly in, say, Chinese
    // characters compacts to nothing.
    const QString lower = text.toLower();
    out.reserve(lower.size());
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c);
    }
    return out;
}

namespace icon_set_detail {

// The compact form of `name` without its extension, written over `out`
// (whose buffer is reused from name to name). A name of ASCII only is
// compacted in one pass without copies; any other goes the general way.
void compactNameInto(const QString &name, QString &out)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype end = dot > 0 ? dot : name.size();
    const QChar *source = name.constData();
    // The result is never longer than the source, so `end` characters are enough for the writes
    // below. The pointer is taken after the resize, which may move the buffer.
    out.resize(end);
    QChar *written = out.data();
    qsizetype count = 0;
    for (qsizetype i = 0; i < end; ++i) {
        char16_t c = source[i].unicode();
        if (c >= 0x80) {
            // Replaces whatever was written so far and starts again from the whole name, because
            // lower-casing beyond ASCII needs `toLower`. Both ways must give the same result for
            // ASCII names.
            out = compactIconName(name.left(end));
            return;
        }
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            written[count++] = QChar(c);
    }
    out.resize(count);
}

} // namespace icon_set_detail

QList<IconIndexMatch> matchIconNames(const QStringList &names, const QString &target)
{
    using namespace icon_set_detail;
    const QString compactTarget = compactIconName(target);
    QList<IconIndexMatch> out;
    if (compactTarget.isEmpty())
        return out;
    QString compact;
    for (qsizetype i = 0; i < names.size(); ++i) {
        compactNameInto(names.at(i), compact);
        if (compact.isEmpty())
            continue;
        int score = 0;
        // For the target "Hong Kong 01", compact "hongkong01", the name "Hong_Kong.png" becomes
        // "hongkong" and scores 2 with length 8; "HongKong01-alt.png" becomes "hongkong01alt" and
        // scores 1; "HK.png" is too short to count.
        if (compact == compactTarget)
            score = sameScore;
        else if (compact.size() >= minContainedLength && compactTarget.contains(compact))
            score = targetHoldsNameScore;
        else if (compactTarget.size() >= minContainedLength && compact.contains(compactTarget))
            score = nameHoldsTargetScore;
        if (score > 0)
            out.append(IconIndexMatch{.index = i, .length = compact.size(), .score = score});
    }
    return out;
}

QList<IconSetIcon> rankIconMatches(const QList<ScoredIconMatch> &matches)
{
    QList<ScoredIconMatch> unique;
    QSet<QString> seenUrls;
    for (const ScoredIconMatch &match : matches) {
        // Repeats go before the sort, so the first match of a URL stands even when a later one has
        // a higher score.
        if (seenUrls.contains(match.icon.url))
            continue;
        seenUrls.insert(match.icon.url);
        unique.append(match);
    }
    // The sort must be stable: matches equal in score and length keep the order they were given
    // in.
    std::stable_sort(unique.begin(), unique.end(), [](const ScoredIconMatch &a, const ScoredIconMatch &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.length < b.length;
    });
    QList<IconSetIcon> out;
    const qsizetype count = std::min(unique.size(), kRecommendedIconCount);
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out.append(unique.at(i).icon);
    return out;
}

QList<ScoredIconMatch> IconSetIconsExt::scoreFor(const QList<IconSetIcon> &icons, const QString &target)
{
    // One name per icon in the same order, so that a match's index is also the icon's index in
    // `scoredBy`.
    QStringList names;
    names.reserve(icons.size());
    for (const IconSetIcon &icon : icons)
        names.append(icon.name);
    return scoredBy(icons, matchIconNames(names, target));
}

QList<ScoredIconMatch> IconSetIconsExt::scoredBy(const QList<IconSetIcon> &icons, const QList<IconIndexMatch> &matches)
{
    QList<ScoredIconMatch> out;
    out.reserve(matches.size());
    for (const IconIndexMatch &match : matches) {
        // A stale background result may point past a list that shrank.
        if (match.index < 0 || match.index >= icons.size())
            continue;
        out.append(ScoredIconMatch{.icon = icons.at(match.index), .length = match.length, .score = match.score});
    }
    return out;
}
