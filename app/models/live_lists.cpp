/*
 * Filters the held lists of connections, DNS queries and log lines down to the rows to show, and
 * turns a polled answer into rows that reuse unchanged objects. The `list()` of each state hands
 * its keyword test and its search texts to `shownItems`, which applies the keywords first and the
 * query second. Connections and log lines also pass a cache that outlives the call and is keyed by
 * object, so a row reused by `keepUnchangedRows` can keep its cached text.
 */
#include "app/models/live_lists.h"

#include <QHash>

#include <algorithm>

REC_INSTANTIATE(TrackerInfosState);
REC_INSTANTIATE(DnsQueriesState);
REC_INSTANTIATE(LogsState);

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

// The items that pass every keyword (`keep`) and contain every search term.
template <class Item, class Keep, class FieldsOf>
QList<Item> shownItems(const QList<Item> &items, const QList<QString> &keywords, const QString &query, Keep &&keep,
                       FieldsOf &&fieldsOf, SearchTextCache *texts = nullptr)
{
    const SearchQuery search(query);
    if (keywords.isEmpty() && !search.isNotEmpty())
        return items;
    QList<Item> kept;
    // Without keywords `kept` shares the storage of `items`, as Qt lists do until written to, so a
    // text-only search copies no rows here.
    if (keywords.isEmpty()) {
        kept = items;
    } else {
        for (const Item &item : items) {
            if (keep(*item))
                kept.append(item);
        }
    }
    return whereMatches(kept, search, fieldsOf, texts);
}

bool allIn(const QList<QString> &keywords, const QList<QString> &texts)
{
    // The match is exact and case-sensitive, and an empty keyword list lets everything through.
    return std::all_of(keywords.cbegin(), keywords.cend(), [&](const QString &k) { return texts.contains(k); });
}

bool isSearching(const QList<QString> &keywords, const QString &query)
{
    return !keywords.isEmpty() || SearchQuery(query).isNotEmpty();
}

} // namespace live_lists_detail

using namespace live_lists_detail;

QList<TrackerInfoPtr> keepUnchangedRows(const QList<TrackerInfoPtr> &previous, QList<TrackerInfo> answer)
{
    // The core mostly answers in the order of its last answer: a row is
    // looked for at its own place first, by id only when that misses.
    QHash<QString, qsizetype> placeOf;
    // The result points into `previous`, or is null for an unknown id. The index is built at the
    // first miss only, so an answer in the old order costs no hashing. With rows a, b, c and an
    // answer b, c, place 0 misses, the index is built and b is found at 1.
    const auto earlierRow = [&](qsizetype at, const QString &id) -> const TrackerInfoPtr * {
        if (at < previous.size() && previous.at(at)->id == id)
            return &previous.at(at);
        if (placeOf.isEmpty() && !previous.isEmpty()) {
            placeOf.reserve(previous.size());
            for (qsizetype i = 0; i < previous.size(); ++i)
                placeOf.insert(previous.at(i)->id, i);
        }
        const auto found = placeOf.constFind(id);
        return found == placeOf.cend() ? nullptr : &previous.at(*found);
    };
    QList<TrackerInfoPtr> rows;
    rows.reserve(answer.size());
    bool samePlaces = answer.size() == previous.size();
    for (qsizetype i = 0; i < answer.size(); ++i) {
        TrackerInfo &connection = answer[i];
        const TrackerInfoPtr *earlier = earlierRow(i, connection.id);
        // The whole record is compared, not just its id, and this must come before the move below
        // empties `connection`.
        if (earlier && **earlier == connection) {
            rows.append(*earlier);
            // Comparing addresses tells whether the row kept its place: a, b answered as b, a
            // reuses both objects but still returns the new order. The flag is tested first, so
            // `previous.at(i)` is not reached when the sizes differ.
            samePlaces = samePlaces && earlier == &previous.at(i);
        } else {
            rows.append(std::make_shared<const TrackerInfo>(std::move(connection)));
            samePlaces = false;
        }
    }
    return samePlaces ? previous : rows;
}

bool TrackerInfosState::isSearching() const
{
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    return live_lists_detail::isSearching(keywords, query);
}

QList<TrackerInfoPtr> TrackerInfosState::list() const
{
    return shownItems(
        trackerInfos, keywords, query,
        [&](const TrackerInfo &info) {
            return std::all_of(keywords.cbegin(), keywords.cend(), [&](const QString &keyword) {
                return keyword == info.metadata.process || info.chains.contains(keyword);
            });
        },
        [](const TrackerInfoPtr &info) { return info->searchText(); }, &trackerInfoSearchTexts());
}

bool DnsQueriesState::isSearching() const
{
    return live_lists_detail::isSearching(keywords, query);
}

QList<DnsQueryPtr> DnsQueriesState::list() const
{
    // No cache is passed here, unlike in the other two lists.
    return shownItems(
        dnsQueries, keywords, query, [&](const DnsQuery &q) { return allIn(keywords, q.tags()); },
        [](const DnsQueryPtr &q) { return q->searchFields(); });
}

bool LogsState::isSearching() const
{
    return live_lists_detail::isSearching(keywords, query);
}

QList<LogPtr> LogsState::list() const
{
    return shownItems(
        logs, keywords, query, [&](const Log &line) { return allIn(keywords, {enumName(line.logLevel)}); },
        [](const LogPtr &line) { return SearchFields{line->payload, enumName(line->logLevel)}; }, &logSearchTexts());
}
