#pragma once

// Insertion-ordered map and set for record fields.
//
// Records keep maps and sets in the order they were built (JSON and YAML are
// written in that order), while equality and hashing ignore the order. Both
// types are implicitly shared through Qt containers, so copying a record that
// holds one is cheap and never copies the items.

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
    [[nodiscard]] bool contains(const K &key) const { return _values.contains(key); }

    // The value under `key`, or `fallback` when there is none.
    [[nodiscard]] V value(const K &key, const V &fallback = V()) const
    {
        const auto it = _values.constFind(key);
        return it == _values.cend() ? fallback : it.value();
    }
    [[nodiscard]] const V *find(const K &key) const
    {
        const auto it = _values.constFind(key);
        return it == _values.cend() ? nullptr : &it.value();
    }

    // Replaces the value of an existing key in place; a new key goes last.
    void insert(const K &key, V value)
    {
        auto it = _values.find(key);
        if (it != _values.end()) {
            it.value() = std::move(value);
            return;
        }
        _keys.append(key);
        _values.insert(key, std::move(value));
    }
    bool remove(const K &key)
    {
        if (!_values.remove(key))
            return false;
        _keys.removeOne(key);
        return true;
    }
    void clear()
    {
        _keys.clear();
        _values.clear();
    }

    [[nodiscard]] const QList<K> &keys() const { return _keys; }
    [[nodiscard]] QList<V> values() const
    {
        QList<V> out;
        out.reserve(_keys.size());
        for (const K &k : _keys)
            out.append(_values.value(k));
        return out;
    }

    // Iterates (key, value) pairs in insertion order.
    template <class F>
    void forEach(F &&f) const
    {
        for (const K &k : _keys)
            f(k, *find(k));
    }

    friend bool operator==(const OrderedMap &a, const OrderedMap &b)
    {
        return a._values == b._values;
    }

private:
    QList<K> _keys;
    QHash<K, V> _values;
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
