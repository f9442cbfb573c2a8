#pragma once

// The record kit: immutable value records with one field list each.
//
// A record is a plain struct with default member initialisers that derives
// from `Record<Self>` and lists its fields once. Equality, hash, the text form
// and `copyWith` come from here; the JSON writer and strict reader come from
// "record_json.h", which only the record's .cpp includes.
//
//   // sample.h
//   struct Sample : Record<Sample>
//   {
//       QString name;                          // no default: must be given
//       qint64 count = 0;
//       std::optional<QString> note;           // optional, no default
//       LogLevel level = LogLevel::info;
//       QList<QString> tags;
//       OrderedMap<QString, QString> labels;
//
//       static auto fields()
//       {
//           using namespace rec;
//           return FieldList{
//               field(&Sample::name, "name").require(),
//               field(&Sample::count, "count"),
//               field(&Sample::note, "note"),
//               field(&Sample::level, "level").orDefault(),  // unknown text: keep default
//               field(&Sample::tags, "tags"),
//               field(&Sample::labels, "labels", "label-map"), // name, then JSON key
//           };
//       }
//       static constexpr std::string_view typeName = "Sample";
//
//       [[nodiscard]] Json toJson() const;
//       void appendJson(std::string &out) const;   // the same, as text
//       [[nodiscard]] static Sample fromJson(const Json &json);
//   };
//   REC_EXTERN(Sample);
//
//   // sample.cpp
//   #include "app/foundation/records/record_json.h"
//   REC_INSTANTIATE(Sample);
//   REC_JSON_WRITERS(Sample)  // toJson and appendJson from the field list
//   Sample Sample::fromJson(const Json &json) { return rec::readJson<Sample>(json); }
//
// A record whose JSON departs from its field list defines its own `toJson`
// and leaves `appendJson` out; its text is then the dump of its tree.
//
// Build a record by name: `Sample{.name = "a", .count = 2}`. Change one with
// `s.copyWith([](Sample &c) { c.count = 3; })`; nested changes are nested
// member writes. Records are shared as const values and never changed in place.
//
// A list field may hold shared pointers to records (the rows of the live
// feeds, told apart by identity): they compare, hash and show by what they
// point at. A JSON value of any form goes in a `JsonValue` field
// ("json_value.h"), which keeps the full JSON header out of record headers.

#include "app/foundation/records/collections.h"
#include "app/foundation/records/enum_table.h"
#include "app/foundation/records/json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace rec {

// The fallback of a field that is not an enumeration: never set.
struct NoFallback
{
    constexpr explicit operator bool() const { return false; }
};

// One field of a record: where it lives, its name in the text form, its JSON
// key and the departures from the generic JSON rules.
template <class R, class T>
struct Field
{
    using Record = R;
    using Type = T;

    T R::*member;
    const char *name;
    const char *key;
    bool required = false;
    bool secret = false;
    bool omitWhenAbsent = false;
    bool fallbackToDefault = false;
    bool isCredential = false;
    bool orderMatters = false;
    // Only an enumeration field reads an unknown text as a given value:
    // others hold no std::optional<T>, whose instantiation for every field
    // type each includer of a record header would pay for.
    std::conditional_t<std::is_enum_v<T>, std::optional<T>, NoFallback> fallback{};
    // Replaces the generic read of this field: gets the whole JSON object.
    T (*reader)(const Json &object) = nullptr;
    // Replaces the generic read of this field's value: gets the object
    // under the field's key.
    T (*sectionReader)(const Json &section) = nullptr;
    // Replaces the generic write of this field's value.
    Json (*writer)(const T &value) = nullptr;

    // A missing or null key fails the strict reader instead of keeping the default.
    Field require() const { auto f = *this; f.required = true; return f; }
    // The text form shows "***" in place of the value.
    Field hidden() const { auto f = *this; f.secret = true; return f; }
    // A credential the user gives, kept in the platform's credential store:
    // hidden in the text form and always written as the empty text, so no
    // stored form carries it. The reader still takes a stored value, which
    // older documents hold, so that it can be moved to the store.
    Field credential() const
        requires std::is_same_v<T, QString>
    {
        auto f = *this;
        f.secret = true;
        f.isCredential = true;
        return f;
    }
    // A map whose order is part of its value: equal only with the same keys
    // in the same order (maps otherwise compare regardless of order).
    Field inOrder() const
        requires requires(const T &map) { map.keys(); map.forEach([](const auto &, const auto &) {}); }
    {
        auto f = *this;
        f.orderMatters = true;
        return f;
    }
    // An optional field without a value is left out of the JSON object.
    Field omitIfAbsent() const { auto f = *this; f.omitWhenAbsent = true; return f; }
    // An unknown enumeration text keeps the field's default instead of failing.
    Field orDefault() const { auto f = *this; f.fallbackToDefault = true; return f; }
    // An unknown enumeration text gives `value` instead of failing.
    Field orFallback(T value) const
        requires std::is_enum_v<T>
    {
        auto f = *this;
        f.fallback = value;
        return f;
    }
    Field readWith(T (*fn)(const Json &object)) const { auto f = *this; f.reader = fn; return f; }
    // A nested section read by its own (often tolerant) reader `fn`, which
    // gets the object under this field's key. A missing or null key keeps
    // the default; any other value that is not an object fails.
    Field readSection(T (*fn)(const Json &section)) const { auto f = *this; f.sectionReader = fn; return f; }
    Field writeWith(Json (*fn)(const T &value)) const { auto f = *this; f.writer = fn; return f; }
};

template <class R, class T>
Field<R, T> field(T R::*member, const char *name, const char *key = nullptr)
{
    return Field<R, T>{.member = member, .name = name, .key = key ? key : name};
}

// The field list a record's `fields()` returns: `rec::FieldList{field(...), ...}`.
// Every unit that includes a record header builds the type of its list: a
// std::tuple makes it instantiate the tuple's constructor overloads and their
// constraints once per record (150 ms for forty fields), so records hold their
// fields in this plain holder. A std::tuple still works.
template <std::size_t I, class F>
struct FieldSlot
{
    F field;
};

template <class Indices, class... F>
struct FieldListBase;

template <std::size_t... I, class... F>
struct FieldListBase<std::index_sequence<I...>, F...> : FieldSlot<I, F>...
{
    FieldListBase(const F &...fields) : FieldSlot<I, F>{fields}... {}

    // Calls `fn` with every field, in declared order.
    template <class Fn>
    decltype(auto) apply(Fn &&fn) const
    {
        return fn(static_cast<const FieldSlot<I, F> &>(*this).field...);
    }
};

template <class... F>
struct FieldList : FieldListBase<std::index_sequence_for<F...>, F...>
{
    using FieldListBase<std::index_sequence_for<F...>, F...>::FieldListBase;
};

template <class... F>
FieldList(F...) -> FieldList<F...>;

template <class List, class Fn>
decltype(auto) applyFields(const List &fields, Fn &&fn)
{
    if constexpr (requires { fields.apply(fn); })
        return fields.apply(fn);
    else
        return std::apply(fn, fields);
}

// The number of fields R lists.
template <class R>
inline constexpr std::size_t fieldCount = []<template <class...> class L, class... F>(std::type_identity<L<F...>>) {
    return sizeof...(F);
}(std::type_identity<std::remove_cvref_t<decltype(R::fields())>>());

template <class R>
concept IsRecord = requires {
    R::fields();
    R::typeName;
};

// The field list of R, built once.
template <class R>
const auto &fieldsOf()
{
    static const auto fields = R::fields();
    return fields;
}

template <class R, class F>
void forEachField(F &&f)
{
    applyFields(fieldsOf<R>(), [&](const auto &...fs) { (f(fs), ...); });
}

// ---- equality --------------------------------------------------------------

bool jsonEquals(const Json &a, const Json &b);
size_t jsonHash(const Json &value, size_t seed);

template <class T>
bool valueEquals(const T &a, const T &b);
template <class T>
bool valueEquals(const QList<T> &a, const QList<T> &b);

// Shared items (the rows of the live feeds) compare by what they point at;
// the very same object is equal without a look inside.
template <class T>
bool valueEquals(const std::shared_ptr<T> &a, const std::shared_ptr<T> &b)
{
    if (a == b)
        return true;
    return a && b && valueEquals(*a, *b);
}

template <class T>
bool valueEquals(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || valueEquals(*a, *b);
}

template <class T>
bool valueEquals(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    // Copies of one list share their storage until one of them changes.
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!valueEquals(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

template <class T>
bool valueEquals(const T &a, const T &b)
{
    if constexpr (std::is_same_v<T, Json>)
        return jsonEquals(a, b);
    else
        return a == b;
}

template <class F, class R>
bool fieldEquals(const F &field, const R &a, const R &b)
{
    const auto &x = a.*(field.member);
    const auto &y = b.*(field.member);
    if constexpr (requires { x.keys(); }) {
        if (field.orderMatters && !(x.keys() == y.keys()))
            return false;
    }
    return valueEquals(x, y);
}

template <class R>
bool recordEquals(const R &a, const R &b)
{
    return applyFields(fieldsOf<R>(), [&](const auto &...fs) { return (fieldEquals(fs, a, b) && ...); });
}

// ---- hash ------------------------------------------------------------------

template <class T>
size_t valueHash(const T &value, size_t seed);
template <class T>
size_t valueHash(const QList<T> &value, size_t seed);
template <class T>
size_t valueHash(const OrderedSet<T> &value, size_t seed);
template <class K, class V>
size_t valueHash(const OrderedMap<K, V> &value, size_t seed);
template <class T>
size_t valueHash(const std::shared_ptr<T> &value, size_t seed);

inline size_t combineHash(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T>
size_t valueHash(const std::optional<T> &value, size_t seed)
{
    return value ? valueHash(*value, combineHash(seed, 1)) : combineHash(seed, 0);
}

template <class T>
size_t valueHash(const std::shared_ptr<T> &value, size_t seed)
{
    return value ? valueHash(*value, combineHash(seed, 1)) : combineHash(seed, 0);
}

template <class T>
size_t valueHash(const QList<T> &value, size_t seed)
{
    size_t h = combineHash(seed, size_t(value.size()));
    for (const T &item : value)
        h = combineHash(h, valueHash(item, 0));
    return h;
}

// Sets and maps hash their members order-free, so equal ones hash alike.
template <class T>
size_t valueHash(const OrderedSet<T> &value, size_t seed)
{
    size_t sum = 0;
    for (const T &item : value)
        sum += valueHash(item, 0);
    return combineHash(combineHash(seed, size_t(value.size())), sum);
}

template <class K, class V>
size_t valueHash(const OrderedMap<K, V> &value, size_t seed)
{
    size_t sum = 0;
    value.forEach([&](const K &k, const V &v) { sum += combineHash(valueHash(k, 0), valueHash(v, 0)); });
    return combineHash(combineHash(seed, size_t(value.size())), sum);
}

template <class T>
size_t valueHash(const T &value, size_t seed)
{
    if constexpr (std::is_same_v<T, Json>)
        return jsonHash(value, seed);
    else if constexpr (std::is_enum_v<T>)
        return qHash(std::underlying_type_t<T>(value), seed);
    else if constexpr (std::is_same_v<T, std::chrono::microseconds>)
        return qHash(qint64(value.count()), seed);
    else
        return qHash(value, seed);
}

template <class R>
size_t recordHash(const R &r, size_t seed)
{
    size_t h = combineHash(seed, qHash(QLatin1String(R::typeName.data(), qsizetype(R::typeName.size()))));
    forEachField<R>([&](const auto &f) { h = combineHash(h, valueHash(r.*(f.member), 0)); });
    return h;
}

// ---- text form -------------------------------------------------------------

QString textOf(const QString &value);
QString textOf(bool value);
QString textOf(qint64 value);
QString textOf(int value);
QString textOf(quint32 value);
// A byte list shows its size only: payloads can be megabytes.
QString textOf(const QByteArray &value);
QString textOf(double value);
QString textOf(const QDateTime &value);
QString textOf(std::chrono::microseconds value);
QString textOf(const Json &value);

template <class T>
QString textOf(const T &value);
// Declared ahead so that each container overload finds the others (an
// optional list, a list of maps).
template <class T>
QString textOf(const QList<T> &value);
template <class T>
QString textOf(const OrderedSet<T> &value);
template <class K, class V>
QString textOf(const OrderedMap<K, V> &value);
template <class T>
QString textOf(const std::shared_ptr<T> &value);

template <class T>
QString textOf(const std::optional<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

template <class T>
QString textOf(const std::shared_ptr<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

template <class Range>
QString joinedText(const Range &items, QChar open, QChar close)
{
    QString out(open);
    bool first = true;
    for (const auto &item : items) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        out += textOf(item);
    }
    out += close;
    return out;
}

template <class T>
QString textOf(const QList<T> &value)
{
    return joinedText(value, u'[', u']');
}

template <class T>
QString textOf(const OrderedSet<T> &value)
{
    return joinedText(value, u'{', u'}');
}

template <class K, class V>
QString textOf(const OrderedMap<K, V> &value)
{
    QString out(u'{');
    bool first = true;
    value.forEach([&](const K &k, const V &v) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        out += textOf(k) + QLatin1String(": ") + textOf(v);
    });
    out += u'}';
    return out;
}

template <class T>
QString textOf(const T &value)
{
    if constexpr (TabledEnum<T>)
        return enumTypeName<T>() + u'.' + enumName(value);
    else
        return value.toString();
}

template <class R>
QString recordText(const R &r)
{
    QString out = QString::fromUtf8(R::typeName.data(), qsizetype(R::typeName.size())) + u'(';
    bool first = true;
    forEachField<R>([&](const auto &f) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        out += QLatin1String(f.name) + QLatin1String(": ");
        out += f.secret ? QStringLiteral("***") : textOf(r.*(f.member));
    });
    out += u')';
    return out;
}

} // namespace rec

// Base of every record: equality, hash, text form and copy-with-changes, all
// driven by the derived record's field list.
template <class D>
struct Record
{
    // A copy of this record changed by `change`, which gets the copy to edit.
    template <class F>
    [[nodiscard]] D copyWith(F &&change) const
    {
        D copy = static_cast<const D &>(*this);
        change(copy);
        return copy;
    }

    [[nodiscard]] QString toString() const { return rec::recordText(static_cast<const D &>(*this)); }

    friend bool operator==(const D &a, const D &b) { return rec::recordEquals(a, b); }
    friend size_t qHash(const D &r, size_t seed = 0) { return rec::recordHash(r, seed); }
};

// A record's equality, hash and text form are compiled once, in its own .cpp:
// the header declares them after the record with `REC_EXTERN(Sample);` and the
// .cpp compiles them with `REC_INSTANTIATE(Sample);`. Other units then only
// call them, which keeps the field-list templates out of every includer.
// Records live in the global namespace (a record may be called `Field`).
#define REC_EXTERN(R)                                                                                               \
    extern template bool rec::recordEquals< ::R>(const ::R &, const ::R &);                                         \
    extern template size_t rec::recordHash< ::R>(const ::R &, size_t);                                              \
    extern template QString rec::recordText< ::R>(const ::R &)

// True when the record's size is what its listed fields, in their order,
// take up: a member left out of the field list (or listed out of order)
// shows as a size that does not add up. Members that are deliberately not
// fields (a memo of a derived value) are declared last and named by the
// record's `Unlisted` tuple type.
namespace rec {

template <class R>
consteval bool fieldsCoverRecord()
{
    using Listed = std::remove_cvref_t<decltype(R::fields())>;
    std::size_t size = 0;
    std::size_t align = 1;
    const auto place = [&](std::size_t memberSize, std::size_t memberAlign) {
        size = (size + memberAlign - 1) / memberAlign * memberAlign + memberSize;
        align = std::max(align, memberAlign);
    };
    [&]<template <class...> class L, class... F>(std::type_identity<L<F...>>) {
        (place(sizeof(typename F::Type), alignof(typename F::Type)), ...);
    }(std::type_identity<Listed>());
    if constexpr (requires { typename R::Unlisted; }) {
        [&]<class... U>(std::type_identity<std::tuple<U...>>) {
            (place(sizeof(U), alignof(U)), ...);
        }(std::type_identity<typename R::Unlisted>());
    }
    // An empty record still takes one byte.
    return std::max<std::size_t>((size + align - 1) / align * align, 1) == sizeof(R);
}

} // namespace rec

#define REC_INSTANTIATE(R)                                                                                          \
    static_assert(rec::fieldsCoverRecord< ::R>(), "a member of " #R " is missing from its field list");             \
    template bool rec::recordEquals< ::R>(const ::R &, const ::R &);                                                \
    template size_t rec::recordHash< ::R>(const ::R &, size_t);                                                     \
    template QString rec::recordText< ::R>(const ::R &)
