#pragma once

// The one search rule of every searchable list: the user types words, and
// an item matches when each word occurs somewhere in its searchable texts,
// regardless of case and order.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

// The searchable texts of one item; absent ones are skipped.
using SearchFields = QList<std::optional<QString>>;

class SearchQuery
{
public:
    // Terms: the text lower-cased and split at runs of white space.
    explicit SearchQuery(const QString &text = {});

    [[nodiscard]] const QStringList &terms() const { return _terms; }
    [[nodiscard]] bool isNotEmpty() const { return !_terms.isEmpty(); }
    // True when there are no terms or `matchesText` holds for the fields.
    [[nodiscard]] bool matches(const SearchFields &fields) const;
    // True when every term occurs in the prepared search text.
    [[nodiscard]] bool matchesText(const QString &text) const;

    // The fields joined with line breaks and lower-cased; the line break keeps
    // a term from matching across two fields.
    [[nodiscard]] static QString textOf(const SearchFields &fields);

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;

private:
    QStringList _terms;
};

// Makes the search text of one item field by field: the same text as
// `SearchQuery::textOf` of those fields, without a list of them in between.
class SearchTextBuilder
{
public:
    // Room for fields of `length` characters in all, a line break after each
    // included; more only costs a reallocation.
    explicit SearchTextBuilder(qsizetype length);

    void add(QStringView field);
    void add(const QString &field) { add(QStringView(field)); }
    void add(const std::optional<QString> &field)
    {
        if (field)
            add(QStringView(*field));
    }
    [[nodiscard]] QString take();

private:
    QString _text;
    qsizetype _size = 0;
    char16_t _seen = 0;
    bool _any = false;
};

// Search texts of shared items, each kept only while its item lives, so a
// live feed is not re-joined and re-lower-cased on every keystroke. Items are
// immutable, so a kept text never goes stale. Event-loop use only.
class SearchTextCache
{
public:
    // `fieldsOf` gives the item's fields, or its search text made already.
    template <class T, class FieldsOf>
    const QString &textFor(const std::shared_ptr<T> &item, FieldsOf &&fieldsOf)
    {
        const void *address = item.get();
        auto it = _entries.find(address);
        if (it != _entries.end() && !it->second.owner.expired())
            return it->second.text;
        if (it == _entries.end() && _entries.size() >= _sweepAt)
            sweep();
        Entry &entry = _entries[address];
        entry.owner = std::weak_ptr<const void>(item);
        if constexpr (std::is_same_v<std::decay_t<decltype(fieldsOf(item))>, QString>)
            entry.text = fieldsOf(item);
        else
            entry.text = SearchQuery::textOf(fieldsOf(item));
        return entry.text;
    }

    [[nodiscard]] std::size_t size() const { return _entries.size(); }

private:
    struct Entry
    {
        std::weak_ptr<const void> owner;
        QString text;
    };

    // Drops the texts of items that are gone.
    void sweep();

    std::unordered_map<const void *, Entry> _entries;
    std::size_t _sweepAt = 256;
};

namespace search_query_detail {

template <class T>
struct IsSharedPtr : std::false_type
{
};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type
{
};

// Fields, or a search text made already.
inline bool matchesMade(const SearchQuery &query, const SearchFields &fields)
{
    return query.matches(fields);
}
inline bool matchesMade(const SearchQuery &query, const QString &text)
{
    return query.matchesText(text);
}

} // namespace search_query_detail

// The items that match `query`, in order; the list itself (shared, not
// copied) when the query has no terms. `fieldsOf` gives an item's fields or
// its search text made already. With a cache, shared items take their search
// text from it.
template <class T, class FieldsOf>
[[nodiscard]] QList<T> whereMatches(const QList<T> &items, const SearchQuery &query, FieldsOf &&fieldsOf,
                                    SearchTextCache *texts = nullptr)
{
    using search_query_detail::matchesMade;
    if (!query.isNotEmpty())
        return items;
    QList<T> out;
    for (const T &item : items) {
        bool keep = false;
        if constexpr (search_query_detail::IsSharedPtr<T>::value) {
            keep = texts ? query.matchesText(texts->textFor(item, fieldsOf)) : matchesMade(query, fieldsOf(item));
        } else {
            keep = matchesMade(query, fieldsOf(item));
        }
        if (keep)
            out.append(item);
    }
    return out;
}
