#pragma once

// What the database-backed list cells share beyond the optimistic writes:
// which states their watchers hear of, the value they show while loading
// or failed, order keys, moves, and the list cells ordered by an integer
// position.
//
// Two ordering schemes: rules, proxy groups and custom proxies carry a
// fractional text key (Indexing), so a move writes one row; rule
// providers, scripts and icon sets carry their position, so a move writes
// the rows whose position changed.

#include "app/foundation/base/collection_helpers.h"
#include "app/foundation/base/indexing.h"
#include "app/providers/optimistic.h"

#include <QHash>
#include <QSet>

#include <algorithm>

class Database;
class Profiles;

namespace storedlists {

// Raises std::out_of_range unless both indices lie within a list of `size`:
// a move is checked before anything changes.
void requireMove(qsizetype from, qsizetype to, qsizetype size);

// The database of the cells, as the container gives it.
[[nodiscard]] const Database *databaseOf(cells::Ref ref);
// The profile list cell, which carries renames into the custom profiles.
[[nodiscard]] std::shared_ptr<Profiles> profileListOf(cells::Ref ref);

// An item's order key; an empty text counts as none.
template <class T>
[[nodiscard]] Indexing::Key keyOf(const T &item)
{
    if (item.order && !item.order->isEmpty())
        return item.order;
    return std::nullopt;
}

template <class T>
[[nodiscard]] Indexing::Key firstKey(const QList<T> &items)
{
    return items.isEmpty() ? std::nullopt : keyOf(items.first());
}

// The last key among the items that is not none: new items go after it.
template <class T>
[[nodiscard]] Indexing::Key lastKey(const QList<T> &items)
{
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (Indexing::Key key = keyOf(*it))
            return key;
    }
    return std::nullopt;
}

// Item i with key i.
template <class T>
[[nodiscard]] QList<T> rekeyed(QList<T> items, const QList<QString> &keys)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = items.at(i).copyWith([&](T &item) { item.order = keys.at(i); });
    return items;
}

template <class T>
[[nodiscard]] auto hasId(qint64 id)
{
    return [id](const T &item) { return item.id == id; };
}

// The held list without the items of those ids, and the ids as a set.
template <class T>
struct Removal
{
    QList<T> next;
    QSet<qint64> ids;
};

template <class T>
[[nodiscard]] Removal<T> removedIds(QList<T> held, const QList<qint64> &ids)
{
    Removal<T> out{std::move(held), QSet<qint64>(ids.cbegin(), ids.cend())};
    out.next.removeIf([&](const T &item) { return out.ids.contains(item.id); });
    return out;
}

// One item moved in a list ordered by key: the new list, in which the moved
// item has a key between its new neighbours.
template <class T>
struct KeyedMove
{
    QList<T> next;
    T moved;
};

template <class T>
[[nodiscard]] KeyedMove<T> movedByKey(const QList<T> &held, qsizetype from, qsizetype to)
{
    requireMove(from, to, held.size());
    QList<T> next = ListExt::copyAndReorder(held, from, to);
    const Indexing::Key before = to > 0 ? keyOf(next.at(to - 1)) : std::nullopt;
    const Indexing::Key after = to + 1 < next.size() ? keyOf(next.at(to + 1)) : std::nullopt;
    const QString key = Indexing::generateKeyBetween(before, after);
    T moved = next.at(to).copyWith([&](T &item) { item.order = key; });
    next[to] = moved;
    return {std::move(next), std::move(moved)};
}

// The held list with each addition right after its anchor (by id), keyed
// between the anchor and the item that followed it; anchors not held are
// ignored.
template <class T>
struct Insertion
{
    QList<T> next;
    QList<T> added;
};

template <class T>
[[nodiscard]] Insertion<T> insertedAfterEach(const QList<T> &held, const QHash<qint64, T> &additions)
{
    Insertion<T> out;
    for (qsizetype i = 0; i < held.size(); ++i) {
        out.next.append(held.at(i));
        const auto found = additions.constFind(held.at(i).id);
        if (found == additions.cend())
            continue;
        const Indexing::Key after = i + 1 < held.size() ? keyOf(held.at(i + 1)) : std::nullopt;
        const QString key = Indexing::generateKeyBetween(keyOf(held.at(i)), after);
        const T item = found->copyWith([&](T &t) { t.order = key; });
        out.next.append(item);
        out.added.append(item);
    }
    return out;
}

} // namespace storedlists

// A list cell over a table: its watchers hear of a new state only when the
// value it holds differs from the one before (a state without a value holds
// none, so loading and a failure before any data tell nobody), and it shows
// the value a loading or failed state still holds.
template <class V>
class StoredCell : public OptimisticMixin<V>
{
public:
    [[nodiscard]] static bool updateShouldNotify(const cells::AsyncValue<V> &previous,
                                                 const cells::AsyncValue<V> &next)
    {
        const V *before = previous.valueOrNull();
        const V *after = next.valueOrNull();
        if (!before || !after)
            return bool(before) != bool(after);
        return !(*before == *after);
    }

protected:
    [[nodiscard]] V emptyValue() const override
    {
        const cells::AsyncValue<V> current = this->state();
        return current.hasValue() ? *current.valueOrNull() : V();
    }

    // Set by the build; lives as long as the process.
    const Database *_db = nullptr;
};

// A list ordered by position (rule providers, scripts, icon sets): a new
// item goes last without a position, so it stays last among those never
// moved (the database orders them by id, and ids grow); a move numbers the
// list 0, 1, ... and writes the items whose number changed.
template <class T>
class PositionedList : public StoredCell<QList<T>>
{
public:
    // Replaces the item with its id in place, else appends it; its
    // position is kept as given.
    void put(const T &item)
    {
        this->optimistic(replacedOrAppended(item), upserting({item}));
    }
    void del(qint64 id)
    {
        QList<T> next = this->value();
        if (next.removeIf(storedlists::hasId<T>(id)) == 0 && !deletesUnheld())
            return;
        this->optimistic(std::move(next), removing(id));
    }
    void order(qsizetype oldIndex, qsizetype newIndex)
    {
        const QList<T> held = this->value();
        storedlists::requireMove(oldIndex, newIndex, held.size());
        QList<T> next = ListExt::copyAndReorder(held, oldIndex, newIndex);
        QList<T> renumbered;
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (next.at(i).order == i)
                continue;
            next[i] = next.at(i).copyWith([i](T &t) { t.order = i; });
            renumbered.append(next.at(i));
        }
        // Written even when nothing was renumbered: an empty batch.
        this->optimistic(std::move(next), upserting(std::move(renumbered)));
    }

protected:
    [[nodiscard]] QList<T> replacedOrAppended(const T &item) const
    {
        QList<T> next = this->value();
        const auto found = std::find_if(next.begin(), next.end(), storedlists::hasId<T>(item.id));
        if (found == next.end())
            next.append(item);
        else
            *found = item;
        return next;
    }
    // One batch that upserts the items' rows, each at its own position.
    [[nodiscard]] virtual optimistic::Write upserting(QList<T> items) const = 0;
    // The delete of the row with that id.
    [[nodiscard]] virtual optimistic::Write removing(qint64 id) const = 0;
    // Whether `del` of an id the list does not hold still deletes.
    [[nodiscard]] virtual bool deletesUnheld() const { return false; }
};
