#pragma once

// What the icon picker of a proxy group shows: the current icon's card, the
// tabs (Suggested, then one per icon set) with the shown one's grid, or the
// search results across the tabs, or an empty state. Pure functions of the
// icon sets, the usage records, the group's name and the page's own state;
// `IconPickerModel` keeps what is worked out while its inputs stay.

#include "app/database/rows.h"
#include "app/models/icon_set.h"
#include "app/views/profiles/custom/icon_picker/icon_match_cache.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/grid/icon_grid.h"

#include "app/foundation/text/search_query.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppLocalizations;
struct InputDialogOptions;

namespace cells {
class Ref;
} // namespace cells

// The key of the Suggested tab; a set's tab is keyed by the set's id.
inline const QString kSuggestedIconsKey = QStringLiteral("recommended");

// A usage record as an icon: its URL, named by the URL's file name, or
// nameless for a data URL.
[[nodiscard]] IconSetIcon recordIcon(const IconRecord &record);
// The icon's label, "Local image" for a nameless one.
[[nodiscard]] QString iconLabel(const IconSetIcon &icon, const AppLocalizations &texts);

// One tab: its key, title and icons, each icon's grid item and lower-cased
// search text at the same index, made once with the tab.
struct IconSource
{
    QString key;
    QString title;
    QList<IconSetIcon> icons;
    QList<IconGridItem> items;
    QStringList searchTexts;

    friend bool operator==(const IconSource &, const IconSource &) = default;
};

// Suggested (the best 24 of the set matches and the records scored against
// `name`, then the other records, most recent first, each URL once) when it
// has icons, then one tab per set with icons, in set order.
[[nodiscard]] QList<IconSource> sourcesOf(const QList<IconSet> &sets, const QList<IconRecord> &records,
                                          const QString &name, const QList<ScoredIconMatch> &setMatches,
                                          const AppLocalizations &texts);
// The first set tab holding the current icon's URL; else the first tab;
// none without tabs.
[[nodiscard]] std::optional<QString> initialSourceKey(const QList<IconSource> &sources, const QString &current);
// The chosen tab while one with its key exists, else the initial one.
[[nodiscard]] std::optional<QString> shownSourceKey(const QList<IconSource> &sources,
                                                    const std::optional<QString> &chosen, const QString &current);
// Per tab, in tab order, the icons whose search text holds every term,
// leaving out URLs an earlier tab showed; tabs left empty are dropped.
[[nodiscard]] QList<IconSource> searchResults(const QList<IconSource> &sources, const SearchQuery &query);

struct IconDescription
{
    QString title;
    std::optional<QString> subtitle;

    friend bool operator==(const IconDescription &, const IconDescription &) = default;
};

// The current icon's title and subtitle: a set icon's label and the set's
// name; "Local image" for a data URL; else the URL's file stem (the trimmed
// URL when that is blank) and its host.
[[nodiscard]] IconDescription describeIcon(const QString &url, const QList<IconSet> &sets,
                                           const AppLocalizations &texts);

// The URL dialog: "Icon URL", starting from the current icon when it is a
// web address, at most 2048 characters, checked on the trimmed text.
inline constexpr int kIconUrlMaxLength = 2048;
[[nodiscard]] InputDialogOptions iconUrlDialog(const QString &current, const AppLocalizations &texts);
[[nodiscard]] std::optional<QString> iconUrlError(const QString &text, const AppLocalizations &texts);

struct IconPickerTab
{
    QString key;
    QString title;

    friend bool operator==(const IconPickerTab &, const IconPickerTab &) = default;
};

struct IconPickerSection
{
    QString key;
    QString title;
    IconGridContent grid;

    friend bool operator==(const IconPickerSection &, const IconPickerSection &) = default;
};

enum class IconPickerBody {
    // Loading and not searching.
    nothing,
    // The empty state (no sets and no records, or no search match).
    empty,
    // The tab bar and the shown tab's grid.
    tabs,
    // The search results, one section per tab.
    search,
};

struct IconPickerContent
{
    // None without a current icon.
    std::optional<IconDescription> current;
    QString currentUrl;
    bool loading = true;
    IconPickerBody body = IconPickerBody::nothing;
    NullStatusContent empty;
    QList<IconPickerTab> tabs;
    QString shownKey;
    IconGridContent grid;
    QList<IconPickerSection> sections;

    friend bool operator==(const IconPickerContent &, const IconPickerContent &) = default;
};

// The icon sets as the picker takes them: empty while they load.
[[nodiscard]] QList<IconSet> iconPickerSets(cells::Ref &ref);

// The picker's state and what is worked out from it: the records (none
// until they load), the set matches, the tabs, the chosen tab and the
// search. `content` answers the page's content for a set list.
class IconPickerModel
{
public:
    // `onChanged` runs when a background match has answered.
    IconPickerModel(QString current, QString name, std::function<void()> onChanged,
                    IconMatchCache::Job job = {});

    [[nodiscard]] IconPickerContent content(const QList<IconSet> &sets, const AppLocalizations &texts);

    void setRecords(QList<IconRecord> records) { _records = std::move(records); }
    [[nodiscard]] const std::optional<QList<IconRecord>> &records() const { return _records; }
    // The loaded record of exactly this URL, if any.
    [[nodiscard]] bool hasRecord(const QString &url) const;
    // Drops the record of `url` from the loaded ones.
    void forgetRecord(const QString &url);
    void choose(const QString &key) { _chosen = key; }
    void search(const QString &text) { _query = SearchQuery(text); }
    [[nodiscard]] bool isSearching() const { return _query.isNotEmpty(); }
    [[nodiscard]] const QString &current() const { return _current; }

    // The tabs of the last `content`, made again only when their inputs
    // change.
    [[nodiscard]] const QList<IconSource> &sources() const { return _sources; }

private:
    [[nodiscard]] const QList<IconSource> &sourcesFor(const QList<IconSet> &sets,
                                                      const QList<ScoredIconMatch> &matches,
                                                      const AppLocalizations &texts);

    QString _current;
    QString _name;
    std::optional<QList<IconRecord>> _records;
    IconMatchCache _matches;
    std::optional<QString> _chosen;
    SearchQuery _query;

    // The inputs the tabs were made from.
    bool _sourcesMade = false;
    QList<IconSet> _sourceSets;
    QList<IconRecord> _sourceRecords;
    QList<ScoredIconMatch> _sourceMatches;
    QString _sourceTexts;
    QList<IconSource> _sources;
};
