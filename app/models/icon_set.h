#pragma once

// Icon sets: lists of named image URLs the user imports (from a JSON text,
// a file or a download) to give proxy groups and proxies an icon, the reader
// of their text format, and the matching that recommends icons for a name.

#include "app/foundation/records/record.h"

#include <QList>
#include <QStringList>

#include <optional>

struct IconSetIcon : Record<IconSetIcon>
{
    // Often an image file name; matching and labels ignore its last extension.
    QString name;
    // An absolute http or https URL.
    QString url;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&IconSetIcon::name, "name").require(), field(&IconSetIcon::url, "url").require()};
    }
    static constexpr std::string_view typeName = "IconSetIcon";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static IconSetIcon fromJson(const Json &json);

    // The text under the icon: the name without its last extension, every
    // "_" a blank. Remembered per name, so it is worked out once.
    [[nodiscard]] QString label() const;
};
REC_EXTERN(IconSetIcon);

struct IconSet : Record<IconSet>
{
    qint64 id = 0;
    QString name;
    // Empty for a set imported from a local text.
    QString url;
    QList<IconSetIcon> icons;
    QDateTime lastUpdateTime;
    std::optional<qint64> order;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&IconSet::id, "id"),
            field(&IconSet::name, "name"),
            field(&IconSet::url, "url"),
            field(&IconSet::icons, "icons"),
            field(&IconSet::lastUpdateTime, "lastUpdateTime"),
            field(&IconSet::order, "order"),
        };
    }
    static constexpr std::string_view typeName = "IconSet";

    // The URL of the first icon, the set's picture in lists; empty without icons.
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString updatingKey() const;
    // Only a set with a URL can be downloaded again.
    [[nodiscard]] bool isRemote() const { return !url.isEmpty(); }
};
REC_EXTERN(IconSet);

// What the icon-set text format holds.
struct ParsedIconSet
{
    QList<IconSetIcon> icons;
    QString name;
};

// Reads the icon-set text format: a JSON object with an optional "name" and
// an "icons" array of {"url", "name"} items. Items without an http(s) URL
// with a host, and repeats of a URL already taken, are skipped; a missing or
// blank icon name comes from the URL's last path segment. Raises
// FormatException for text that is not JSON, "Not an icon set" and
// "An icon set without icons".
[[nodiscard]] ParsedIconSet parseIconSet(const QString &text);

// One icon name that fits a target: its position in the list of names, the
// length of its compact name and the score, 3 (same), 2 (the target holds
// the name) or 1 (the name holds the target).
struct IconIndexMatch
{
    qsizetype index = 0;
    qsizetype length = 0;
    int score = 0;

    friend bool operator==(const IconIndexMatch &, const IconIndexMatch &) = default;
};

struct ScoredIconMatch
{
    IconSetIcon icon;
    qsizetype length = 0;
    int score = 0;

    friend bool operator==(const ScoredIconMatch &, const ScoredIconMatch &) = default;
};

// Lower case with everything but a-z and 0-9 removed.
[[nodiscard]] QString compactIconName(const QString &text);

// Scores every name against `target`, in the order of the names; a target
// with nothing left after compacting matches nothing. Plain texts and numbers
// only, so it can run on a worker.
[[nodiscard]] QList<IconIndexMatch> matchIconNames(const QStringList &names, const QString &target);

// At most 24 icons: the first match of each URL, best score first, then the
// shortest compact name, otherwise in the given order.
[[nodiscard]] QList<IconSetIcon> rankIconMatches(const QList<ScoredIconMatch> &matches);

inline constexpr qsizetype kRecommendedIconCount = 24;

namespace IconSetIconsExt {

// `matchIconNames` of the icons' names joined back to the icons.
[[nodiscard]] QList<ScoredIconMatch> scoreFor(const QList<IconSetIcon> &icons, const QString &target);
// Index matches turned into matches of the icons at those indexes, in the
// order of the matches.
[[nodiscard]] QList<ScoredIconMatch> scoredBy(const QList<IconSetIcon> &icons, const QList<IconIndexMatch> &matches);

} // namespace IconSetIconsExt
