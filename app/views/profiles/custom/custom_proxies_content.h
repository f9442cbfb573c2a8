#pragma once

// What the custom proxies page shows, read from the shared proxy list, the
// page's query and its selection: the visible proxies, the live selection,
// the app bar's actions, the body, and one row's content. Only reads.

#include "app/enum/ui_enums.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/foundation/text/search_query.h"
#include "platform/cells/provider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace customproxies {

// The body below the app bar.
enum class Body {
    // The list has not come yet.
    loading,
    // No proxies at all: "No Proxies yet" with the Add button.
    empty,
    // A search without hits.
    noResults,
    rows,
};

struct PageContent
{
    // The stored proxies in list order; empty while loading.
    QList<CustomProxy> proxies;
    bool loaded = false;
    // Those matching the query, in list order.
    QList<CustomProxy> visible;
    QList<qint64> visibleIds;
    // The selected ids that still exist, and those of them shown.
    QSet<qint64> selected;
    QSet<qint64> visibleSelected;
    // Delete and Select all replace the add action.
    bool selecting = false;
    // Delete acts on shown proxies only.
    bool deleteEnabled = false;
    Body body = Body::loading;
    // Only the full list can be reordered.
    bool draggable = false;

    friend bool operator==(const PageContent &, const PageContent &) = default;
};

struct ItemContent
{
    qint64 id = 0;
    // "-" for an empty name.
    QString name;
    QString type;
    // The text of the proxy's issues; empty without any.
    QString issues;
    bool selecting = false;
    bool selected = false;
    ItemPosition position = ItemPosition::startAndEnd;

    friend bool operator==(const ItemContent &, const ItemContent &) = default;
};

// Each proxy's search text, kept for as long as the proxy's value does not
// change, so that typing does not make them again.
class SearchTexts
{
public:
    [[nodiscard]] const QString &textOf(const CustomProxy &proxy);
    // Drops the texts of ids not in `ids`.
    void retain(const QSet<qint64> &ids);

private:
    struct Entry
    {
        CustomProxy proxy;
        QString text;
    };
    QHash<qint64, Entry> _entries;
};

[[nodiscard]] PageContent customProxiesContent(cells::Ref &ref, const SearchQuery &query,
                                               const QSet<qint64> &selectedIds, SearchTexts &texts);
// The same, from a list at hand (none while loading).
[[nodiscard]] PageContent customProxiesContentOf(const std::optional<QList<CustomProxy>> &proxies,
                                                 const SearchQuery &query, const QSet<qint64> &selectedIds,
                                                 SearchTexts &texts);

[[nodiscard]] ItemContent customProxyItemContent(cells::Ref &ref, const CustomProxy &proxy, bool selecting,
                                                 bool selected, ItemPosition position);
// The text of the issues of the proxy with the id; empty without any.
[[nodiscard]] QString customProxyIssuesOf(cells::Ref &ref, qint64 id);

// Select all: the visible ids, or none when every one of them is selected
// already (a selection outside the search is dropped either way).
[[nodiscard]] QSet<qint64> selectAllOf(const QSet<qint64> &selected, const QList<qint64> &visibleIds);
[[nodiscard]] QSet<qint64> toggledOf(const QSet<qint64> &selected, qint64 id);

// What tells two lists apart for the re-apply on leaving: ids, definitions
// and order keys; the options the form keeps open without a value do not
// count.
[[nodiscard]] QList<CustomProxy> appliedOf(const QList<CustomProxy> &proxies);

// The question before a share-link apply deletes `removed` (and adds
// `added`).
[[nodiscard]] QString replaceQuestion(const QStringList &removed, const QStringList &added);

} // namespace customproxies
