#pragma once

// Insertion-ordered map and set for record fields.
//
// Records keep maps and sets in the order they were built (JSON and YAML are
// written in that order), while equality and hashing ignore the order. Both
// types are implicitly shared through Qt containers, so copying a record that
// holds one is cheap and never copies the items. A map keeps its keys and
// values in two lists, with an index of positions only once it is large.

#include <QHash>
#include <QList>
#include <QSet>

#include <initializer_list>
#include <utility>

template <class K, class V>
class OrderedMap
{
public:
    using key_type = K;
    using mapped_type = V;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<K, V>> items)
    {
        for (const auto &[k, v] : items)
            insert(k, v);
    }

    [[nodiscard]] qsizetype size() const { return _keys.size(); }
    [[nodiscard]] bool isEmpty() const { return _keys.isEmpty(); }
    [[nodiscard]] bool contains(const K &key) const { return position(key) >= 0; }

    // The value under `key`, or `fallback` when there is none.
    [[nodiscard]] V value(const K &key, const V &fallback = V()) const
    {
        const qsizetype at = position(key);
        return at < 0 ? fallback : _values.at(at);
    }
    [[nodiscard]] const V *find(const K &key) const
    {
        const qsizetype at = position(key);
        return at < 0 ? nullptr : &_values.at(at);
    }

    // Replaces the value of an existing key in place; a new key goes last.
    void insert(const K &key, V value)
    {
        const qsizetype at = position(key);
        if (at >= 0) {
            _values[at] = std::move(value);
            return;
        }
        _keys.append(key);
        _values.append(std::move(value));
        if (!_index.isEmpty())
            _index.insert(key, _keys.size() - 1);
        else if (_keys.size() > indexFrom)
            reindex();
    }
    bool remove(const K &key)
    {
        const qsizetype at = position(key);
        if (at < 0)
            return false;
        _keys.remove(at);
        _values.remove(at);
        reindex();
        return true;
    }
    // Room for `size` entries, so that a map built to a known size grows once.
    void reserve(qsizetype size)
    {
        _keys.reserve(size);
        _values.reserve(size);
    }
    void clear()
    {
        _keys.clear();
        _values.clear();
        _index.clear();
    }

    [[nodiscard]] const QList<K> &keys() const { return _keys; }
    [[nodiscard]] QList<V> values() const { return _values; }

    // Iterates (key, value) pairs in insertion order.
    template <class F>
    void forEach(F &&f) const
    {
        for (qsizetype i = 0; i < _keys.size(); ++i)
            f(_keys.at(i), _values.at(i));
    }

    friend bool operator==(const OrderedMap &a, const OrderedMap &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const qsizetype at = b.position(a._keys.at(i));
            if (at < 0 || !(a._values.at(i) == b._values.at(at)))
                return false;
        }
        return true;
    }

private:
    // Most maps of records hold a few entries, found by a look along the
    // keys; past this size an index of positions finds them.
    static constexpr qsizetype indexFrom = 16;

    [[nodiscard]] qsizetype position(const K &key) const
    {
        if (!_index.isEmpty())
            return _index.value(key, -1);
        for (qsizetype i = 0; i < _keys.size(); ++i) {
            if (_keys.at(i) == key)
                return i;
        }
        return -1;
    }
    // The index exactly when the map is past `indexFrom`.
    void reindex()
    {
        _index.clear();
        if (_keys.size() <= indexFrom)
            return;
        _index.reserve(_keys.size());
        for (qsizetype i = 0; i < _keys.size(); ++i)
            _index.insert(_keys.at(i), i);
    }

    QList<K> _keys;
    QList<V> _values;
    QHash<K, qsizetype> _index;
};

template <class T>
class OrderedSet
{
public:
    using value_type = T;
    using const_iterator = typename QList<T>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> items)
    {
        for (const T &item : items)
            insert(item);
    }
    template <class Range>
    static OrderedSet from(const Range &items)
    {
        OrderedSet out;
        for (const auto &item : items)
            out.insert(item);
        return out;
    }

    [[nodiscard]] qsizetype size() const { return _items.size(); }
    [[nodiscard]] bool isEmpty() const { return _items.isEmpty(); }
    [[nodiscard]] bool contains(const T &item) const { return _index.contains(item); }

    // Returns false when the item was already present (its place is kept).
    bool insert(const T &item)
    {
        if (_index.contains(item))
            return false;
        _index.insert(item);
        _items.append(item);
        return true;
    }
    bool remove(const T &item)
    {
        if (!_index.remove(item))
            return false;
        _items.removeOne(item);
        return true;
    }

    [[nodiscard]] const QList<T> &items() const { return _items; }
    [[nodiscard]] const_iterator begin() const { return _items.cbegin(); }
    [[nodiscard]] const_iterator end() const { return _items.cend(); }

    friend bool operator==(const OrderedSet &a, const OrderedSet &b) { return a._index == b._index; }

private:
    QList<T> _items;
    QSet<T> _index;
};
