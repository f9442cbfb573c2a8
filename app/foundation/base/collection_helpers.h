#pragma once

// Small shared operations on lists, maps and sets.

#include <QList>
#include <QSet>

#include <optional>
#include <stdexcept>
#include <type_traits>

namespace ListExt {

// Drops the first items so that at most `max` remain; 0 means no limit.
template <class T>
void truncate(QList<T> &list, qsizetype max)
{
    if (max > 0 && list.size() > max)
        list.remove(0, list.size() - max);
}

// A copy in which the first item that passes `test` is replaced by `item`;
// when none passes, `item` goes to the front.
template <class T, class Test>
[[nodiscard]] QList<T> copyAndPut(const QList<T> &list, const T &item, Test &&test)
{
    QList<T> out = list;
    for (T &existing : out) {
        if (test(existing)) {
            existing = item;
            return out;
        }
    }
    out.prepend(item);
    return out;
}

// A copy in which the item at `from` moves to `to`, an index of the list
// without it. Raises std::out_of_range for indexes outside the list.
template <class T>
[[nodiscard]] QList<T> copyAndReorder(const QList<T> &list, qsizetype from, qsizetype to)
{
    if (from < 0 || from >= list.size() || to < 0 || to >= list.size())
        throw std::out_of_range("copyAndReorder: index outside the list");
    QList<T> out = list;
    out.move(from, to);
    return out;
}

// The last item, or a default one (for traffic samples: up 0, down 0).
template <class T>
[[nodiscard]] T safeLast(const QList<T> &list)
{
    return list.isEmpty() ? T{} : list.last();
}

} // namespace ListExt

namespace IterableExt {

// Consecutive runs of `size` items, the last one possibly shorter.
template <class T>
[[nodiscard]] QList<QList<T>> chunks(const QList<T> &list, qsizetype size)
{
    if (size < 1)
        throw std::invalid_argument("chunks: size must be positive");
    QList<QList<T>> out;
    for (qsizetype i = 0; i < list.size(); i += size)
        out.append(list.mid(i, size));
    return out;
}

// The items with `separator` between every two.
template <class T>
[[nodiscard]] QList<T> separated(const QList<T> &list, const T &separator)
{
    QList<T> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(list.at(i));
    }
    return out;
}

// The first `count` items; missing positions `i` are `filler(i)`.
template <class T, class Filler>
[[nodiscard]] QList<T> fill(const QList<T> &list, qsizetype count, Filler &&filler)
{
    QList<T> out = list.mid(0, count);
    for (qsizetype i = out.size(); i < count; ++i)
        out.append(filler(i));
    return out;
}

} // namespace IterableExt

namespace MapExt {

template <class V>
struct IsOptional : std::false_type
{
};
template <class V>
struct IsOptional<std::optional<V>> : std::true_type
{
};

// The value under `key`; when the key is missing or holds nothing,
// `compute()` is stored there first.
template <class Map, class Compute>
auto updateCacheValue(Map &map, const typename Map::key_type &key, Compute &&compute) -> typename Map::mapped_type
{
    auto it = map.find(key);
    if (it == map.end()) {
        it = map.insert(key, compute());
    } else if constexpr (IsOptional<typename Map::mapped_type>::value) {
        if (!it.value())
            it.value() = compute();
    }
    return it.value();
}

} // namespace MapExt

namespace SetExt {

// Removes `item` when present, else adds it.
template <class T>
void addOrRemove(QSet<T> &set, const T &item)
{
    if (!set.remove(item))
        set.insert(item);
}

} // namespace SetExt
