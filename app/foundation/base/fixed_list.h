#pragma once

// A bounded list value for the fast-growing runtime feeds (logs, requests,
// DNS queries, traffic samples).
//
// The items live in one shared list that drops its oldest items beyond the
// capacity. `append` adds to that shared list and returns a new, cheap value
// with the next version, so equality (same list, same version) tells old from
// new without comparing items. Older values of a chain see later additions;
// only their version differs. Event-loop use only.

#include "app/foundation/records/record.h"

#include <QHashFunctions>
#include <QList>

#include <memory>

template <class T>
class FixedList
{
public:
    // Takes `items` as the item list and drops the oldest beyond `maxLength`
    // (0 means unbounded).
    explicit FixedList(qsizetype maxLength, QList<T> items = {})
        : FixedList(maxLength, std::make_shared<QList<T>>(std::move(items)), 0)
    {
    }

    // Shares `items` itself; used where the caller keeps the list, too.
    FixedList(qsizetype maxLength, std::shared_ptr<QList<T>> items)
        : FixedList(maxLength, std::move(items), 0)
    {
    }

    [[nodiscard]] qsizetype maxLength() const { return _maxLength; }
    [[nodiscard]] qint64 version() const { return _version; }
    [[nodiscard]] qsizetype size() const { return _items->size(); }
    [[nodiscard]] bool isEmpty() const { return _items->isEmpty(); }

    // Appends to the shared list; the version stays.
    void add(T item)
    {
        _items->append(std::move(item));
        truncate(*_items, _maxLength);
        _view.reset();
    }

    // `add`, then a new value of the same chain with the next version.
    [[nodiscard]] FixedList append(T item)
    {
        add(std::move(item));
        return FixedList(_maxLength, _items, _version + 1);
    }

    // Appends every item to the shared list, dropping the oldest beyond the
    // capacity once; the version stays.
    void addAll(QList<T> items)
    {
        truncate(items, _maxLength);
        _items->append(std::move(items));
        truncate(*_items, _maxLength);
        _view.reset();
    }

    // `addAll`, then one new value of the same chain with the next version.
    [[nodiscard]] FixedList appendAll(QList<T> items)
    {
        addAll(std::move(items));
        return FixedList(_maxLength, _items, _version + 1);
    }

    // Empties the shared list; the version stays.
    void clear()
    {
        _items->clear();
        _view.reset();
    }

    // A new chain with a copy of the items, version 0.
    [[nodiscard]] FixedList copyWith() const
    {
        return FixedList(_maxLength, std::make_shared<QList<T>>(*_items), 0);
    }

    // Snapshot of the items, built on the first read after a change.
    [[nodiscard]] const QList<T> &list() const
    {
        if (!_view)
            _view = std::make_shared<const QList<T>>(*_items);
        return *_view;
    }

    [[nodiscard]] const T &operator[](qsizetype index) const { return _items->at(index); }

    friend bool operator==(const FixedList &a, const FixedList &b)
    {
        return a._items == b._items && a._version == b._version;
    }
    // The record text form of the items.
    [[nodiscard]] QString toString() const { return rec::textOf(list()); }

    friend size_t qHash(const FixedList &l, size_t seed = 0)
    {
        return qHashMulti(seed, quintptr(l._items.get()), l._version);
    }

    // Drops the first items of `list` so that at most `maxLength` remain.
    static void truncate(QList<T> &list, qsizetype maxLength)
    {
        if (maxLength > 0 && list.size() > maxLength)
            list.remove(0, list.size() - maxLength);
    }

private:
    FixedList(qsizetype maxLength, std::shared_ptr<QList<T>> items, qint64 version)
        : _maxLength(maxLength)
        , _items(std::move(items))
        , _version(version)
    {
        truncate(*_items, _maxLength);
    }

    qsizetype _maxLength = 0;
    std::shared_ptr<QList<T>> _items;
    qint64 _version = 0;
    mutable std::shared_ptr<const QList<T>> _view;
};

// Keeps the rows a feed has already dropped at its head while the user looks
// at older entries, so that rows on screen do not move. Items are shared
// pointers: "the same row" means the very same object, not an equal one.
template <class T>
QList<std::shared_ptr<T>> retainTrimmedHead(const QList<std::shared_ptr<T>> &shown,
                                            const QList<std::shared_ptr<T>> &latest, qsizetype maxLength)
{
    if (shown.isEmpty() || latest.isEmpty())
        return latest;
    const auto *first = latest.first().get();
    qsizetype position = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i).get() == first) {
            position = i;
            break;
        }
    }
    if (position == 0)
        return latest;
    QList<std::shared_ptr<T>> out = position < 0 ? shown : shown.mid(0, position);
    out.append(latest);
    if (maxLength > 0 && out.size() > maxLength)
        out.resize(maxLength);
    return out;
}
