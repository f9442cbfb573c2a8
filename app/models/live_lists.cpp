#include "app/models/live_lists.h"

#include <algorithm>

namespace live_lists_detail {

// The joined, lower-cased search texts of connections and of log lines, per
// object; an entry never keeps its record alive.
SearchTextCache &trackerInfoSearchTexts()
{
    static SearchTextCache cache;
    return cache;
}

SearchTextCache &logSearchTexts()
{
    static SearchTextCache cache;
    return cache;
}

template <class Item, class Keep>
QList<Item> keptItems(const QList<Item> &items, const QList<QString> &keywords, Keep &&keep)
{
    if (keywords.isEmpty())
        return items;
    QList<Item> out;
    for (const Item &item : items) {
        if (keep(*item))
            out.append(item);
    }
    return out;
}

bool allIn(const QList<QString> &keywords, const QList<QString> &texts)
{
    return std::all_of(keywords.cbegin(), keywords.cend(), [&](const QString &k) { return texts.contains(k); });
}

bool isSearching(const QList<QString> &keywords, const QString &query)
{
    return !keywords.isEmpty() || SearchQuery(query).isNotEmpty();
}

} // namespace live_lists_detail

using namespace live_lists_detail;

bool TrackerInfosState::isSearching() const
{
    return live_lists_detail::isSearching(keywords, query);
}

QList<TrackerInfoPtr> TrackerInfosState::list() const
{
    const SearchQuery search(query);
    if (keywords.isEmpty() && !search.isNotEmpty())
        return trackerInfos;
    const auto kept = keptItems(trackerInfos, keywords, [&](const TrackerInfo &info) {
        return std::all_of(keywords.cbegin(), keywords.cend(), [&](const QString &keyword) {
            return keyword == info.metadata.process || info.chains.contains(keyword);
        });
    });
    return whereMatches(
        kept, search, [](const TrackerInfoPtr &info) { return info->searchFields(); }, &trackerInfoSearchTexts());
}

bool DnsQueriesState::isSearching() const
{
    return live_lists_detail::isSearching(keywords, query);
}

QList<DnsQueryPtr> DnsQueriesState::list() const
{
    const SearchQuery search(query);
    if (keywords.isEmpty() && !search.isNotEmpty())
        return dnsQueries;
    const auto kept = keptItems(dnsQueries, keywords, [&](const DnsQuery &q) { return allIn(keywords, q.tags()); });
    return whereMatches(kept, search, [](const DnsQueryPtr &q) { return q->searchFields(); });
}

bool LogsState::isSearching() const
{
    return live_lists_detail::isSearching(keywords, query);
}

QList<LogPtr> LogsState::list() const
{
    const SearchQuery search(query);
    if (keywords.isEmpty() && !search.isNotEmpty())
        return logs;
    const auto kept = keptItems(logs, keywords, [&](const Log &line) { return allIn(keywords, {enumName(line.logLevel)}); });
    return whereMatches(
        kept, search,
        [](const LogPtr &line) { return SearchFields{line->payload, enumName(line->logLevel)}; },
        &logSearchTexts());
}
