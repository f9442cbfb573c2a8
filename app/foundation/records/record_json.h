#pragma once

// JSON writer and strict reader of the record kit (see "record.h").
//
// Only .cpp files include this header: it brings in the whole JSON library.
// The strict reader throws `rec::DecodeError` and never returns a partly
// filled record; the tolerant readers in "app/foundation/codec/salvage.h" build on it.

#include "app/foundation/records/record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rec {

// A strict reader refused its input. `what()` is the failure's text form.
class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const QString &message);
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

// An enumeration text that is not in the enumeration's table.
class UnknownEnumText : public DecodeError
{
public:
    using DecodeError::DecodeError;
};

// The UTF-8 of `text` (QString::toStdString), without a byte array in
// between for the usual ASCII text.
[[nodiscard]] std::string utf8Text(QStringView text);

inline Json toJsonText(const QString &text) { return utf8Text(text); }
inline QString fromJsonText(const Json &json) { return QString::fromStdString(json.get_ref<const std::string &>()); }

QString jsonTypeName(const Json &json);
[[noreturn]] void failType(const Json &json, const char *expected);

// The pieces of JSON text the direct writer appends to `out`, each byte for
// byte what the library's dump() writes (compact, non-ASCII kept as UTF-8).
// `text` becomes a quoted, escaped JSON string.
void appendJsonString(std::string &out, QStringView text);
void appendJsonInteger(std::string &out, qint64 value);
void appendJsonInteger(std::string &out, quint64 value);
// The library's own text of `json`: numbers with a fraction, values of any
// form, and its checks of their UTF-8.
void appendDump(std::string &out, const Json &json);

template <class T>
struct Codec;

template <class T>
Json writeValue(const T &value)
{
    return Codec<T>::write(value);
}

template <class T>
T readValue(const Json &json)
{
    return Codec<T>::read(json);
}

// Appends the JSON text of `value`: what `writeValue(value).dump()` gives,
// written straight from the value where its record (`appendJson`) or its
// codec knows how, through the tree otherwise.
template <class T>
void appendValue(std::string &out, const T &value)
{
    if constexpr (requires { value.appendJson(out); })
        value.appendJson(out);
    else if constexpr (requires { Codec<T>::append(out, value); })
        Codec<T>::append(out, value);
    else
        appendDump(out, Codec<T>::write(value));
}

// The compact JSON text of `value`, without a tree in between.
template <class T>
[[nodiscard]] std::string writeText(const T &value)
{
    std::string out;
    appendValue(out, value);
    return out;
}

template <>
struct Codec<QString>
{
    static Json write(const QString &v) { return toJsonText(v); }
    static void append(std::string &out, const QString &v) { appendJsonString(out, v); }
    static QString read(const Json &j)
    {
        if (!j.is_string())
            failType(j, "text");
        return fromJsonText(j);
    }
};

template <>
struct Codec<bool>
{
    static Json write(bool v) { return v; }
    static void append(std::string &out, bool v) { out += v ? "true" : "false"; }
    static bool read(const Json &j)
    {
        if (!j.is_boolean())
            failType(j, "boolean");
        return j.get<bool>();
    }
};

// The integer part of a JSON number that lies within [min, max]; any other
// number (out of range, infinite, not a number) or any other value fails.
[[nodiscard]] qint64 readInteger(const Json &json, qint64 min, qint64 max);

// Integers accept any JSON number within the field's range and keep its
// integer part.
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T>
{
    static Json write(T v) { return v; }
    static void append(std::string &out, T v)
    {
        if constexpr (std::is_signed_v<T>)
            appendJsonInteger(out, qint64(v));
        else
            appendJsonInteger(out, quint64(v));
    }
    static T read(const Json &j)
    {
        using Limits = std::numeric_limits<T>;
        constexpr qint64 max = Limits::max() > quint64(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(Limits::max());
        return T(readInteger(j, qint64(Limits::min()), max));
    }
};

template <>
struct Codec<double>
{
    static Json write(double v) { return v; }
    static double read(const Json &j)
    {
        if (!j.is_number())
            failType(j, "number");
        return j.get<double>();
    }
};

template <>
struct Codec<Json>
{
    static Json write(const Json &v) { return v; }
    static void append(std::string &out, const Json &v) { appendDump(out, v); }
    static Json read(const Json &j) { return j; }
};

template <>
struct Codec<QDateTime>
{
    static Json write(const QDateTime &v);
    static void append(std::string &out, const QDateTime &v);
    static QDateTime read(const Json &j);
};

template <>
struct Codec<std::chrono::microseconds>
{
    static Json write(std::chrono::microseconds v) { return qint64(v.count()); }
    static void append(std::string &out, std::chrono::microseconds v) { appendJsonInteger(out, qint64(v.count())); }
    static std::chrono::microseconds read(const Json &j)
    {
        return std::chrono::microseconds(Codec<qint64>::read(j));
    }
};

template <TabledEnum E>
struct Codec<E>
{
    static Json write(E v) { return toJsonText(enumJson(v)); }
    static void append(std::string &out, E v) { appendJsonString(out, enumJson(v)); }
    static E read(const Json &j)
    {
        if (!j.is_string())
            failType(j, "text");
        const QString text = fromJsonText(j);
        if (auto v = enumFromJson<E>(text))
            return *v;
        throw UnknownEnumText(QStringLiteral("Unknown %1 value \"%2\"; supported values: %3")
                                  .arg(enumTypeName<E>(), text, enumSupportedTexts<E>()));
    }
};

template <class T>
struct Codec<std::optional<T>>
{
    static Json write(const std::optional<T> &v) { return v ? writeValue(*v) : Json(nullptr); }
    static void append(std::string &out, const std::optional<T> &v)
    {
        if (v)
            appendValue(out, *v);
        else
            out += "null";
    }
    static std::optional<T> read(const Json &j)
    {
        if (j.is_null())
            return std::nullopt;
        return readValue<T>(j);
    }
};

template <class T>
struct Codec<QList<T>>
{
    static Json write(const QList<T> &v)
    {
        Json out = Json::array();
        auto &items = out.get_ref<Json::array_t &>();
        items.reserve(size_t(v.size()));
        for (const T &item : v)
            items.push_back(writeValue(item));
        return out;
    }
    static void append(std::string &out, const QList<T> &v)
    {
        out += '[';
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i)
                out += ',';
            appendValue(out, v.at(i));
        }
        out += ']';
    }
    static QList<T> read(const Json &j)
    {
        if (!j.is_array())
            failType(j, "list");
        QList<T> out;
        out.reserve(qsizetype(j.size()));
        for (const Json &item : j)
            out.append(readValue<T>(item));
        return out;
    }
};

template <class T>
struct Codec<OrderedSet<T>>
{
    static Json write(const OrderedSet<T> &v) { return Codec<QList<T>>::write(v.items()); }
    static void append(std::string &out, const OrderedSet<T> &v) { Codec<QList<T>>::append(out, v.items()); }
    static OrderedSet<T> read(const Json &j) { return OrderedSet<T>::from(Codec<QList<T>>::read(j)); }
};

// Map keys are texts, or enumerations written as their JSON texts.
template <class K>
QString mapKeyText(const K &key)
{
    if constexpr (TabledEnum<K>)
        return enumJson(key);
    else
        return key;
}

template <class K>
K mapKeyFromText(const std::string &text)
{
    if constexpr (TabledEnum<K>)
        return Codec<K>::read(Json(text));
    else
        return QString::fromStdString(text);
}

template <class K, class V>
struct Codec<OrderedMap<K, V>>
{
    static Json write(const OrderedMap<K, V> &v)
    {
        Json out = Json::object();
        // The map's keys are distinct, and so are their texts: each goes
        // last without a search.
        auto &entries = static_cast<Json::object_t::Container &>(out.get_ref<Json::object_t &>());
        entries.reserve(size_t(v.size()));
        v.forEach([&](const K &k, const V &value) { entries.emplace_back(utf8Text(mapKeyText(k)), writeValue(value)); });
        return out;
    }
    static void append(std::string &out, const OrderedMap<K, V> &v)
    {
        out += '{';
        bool first = true;
        v.forEach([&](const K &k, const V &value) {
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, mapKeyText(k));
            out += ':';
            appendValue(out, value);
        });
        out += '}';
    }
    static OrderedMap<K, V> read(const Json &j)
    {
        if (!j.is_object())
            failType(j, "map");
        OrderedMap<K, V> out;
        out.reserve(qsizetype(j.size()));
        for (auto it = j.begin(); it != j.end(); ++it)
            out.insert(mapKeyFromText<K>(it.key()), readValue<V>(it.value()));
        return out;
    }
};

// Nested records use their own writer and reader. A record whose JSON is
// its field list (`REC_JSON_WRITERS`) has its text written straight from the
// fields by appendValue; any other is the dump of its own `toJson`.
template <class R>
    requires requires(const R &r, const Json &j) {
        { r.toJson() } -> std::same_as<Json>;
        { R::fromJson(j) } -> std::same_as<R>;
    }
struct Codec<R>
{
    static Json write(const R &v) { return v.toJson(); }
    static R read(const Json &j)
    {
        if (!j.is_object())
            failType(j, "map");
        return R::fromJson(j);
    }
};

// Puts `value` under `key` only when it holds one: the optional entries of
// a mapping for the core, which holds only the keys that are set.
template <class T>
void putIfSet(Json &map, const char *key, const std::optional<T> &value)
{
    if (value)
        map[key] = writeValue(*value);
}

// Whether no two fields of R share a JSON key; worked out once.
template <class R>
bool distinctFieldKeys()
{
    static const bool distinct = [] {
        std::vector<std::string_view> keys;
        forEachField<R>([&](const auto &f) { keys.emplace_back(f.key); });
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
    }();
    return distinct;
}

// Writes every field in declared order; optional fields without a value as null.
template <class R>
Json writeJson(const R &r)
{
    Json out = Json::object();
    auto &entries = static_cast<Json::object_t::Container &>(out.get_ref<Json::object_t &>());
    entries.reserve(fieldCount<R>);
    // Distinct keys go last without a search; a key given twice keeps its
    // first place and takes the later value.
    const bool distinct = distinctFieldKeys<R>();
    const auto put = [&](const char *key, Json value) {
        if (distinct)
            entries.emplace_back(key, std::move(value));
        else
            out[key] = std::move(value);
    };
    forEachField<R>([&](const auto &f) {
        const auto &value = r.*(f.member);
        using T = std::decay_t<decltype(value)>;
        if constexpr (requires { value.has_value(); }) {
            if (f.omitWhenAbsent && !value.has_value())
                return;
        }
        if (f.isCredential)
            put(f.key, std::string());
        else
            put(f.key, f.writer ? f.writer(value) : writeValue<T>(value));
    });
    return out;
}

// The `"key":` text of each field of R, in declared order, as the library
// writes the key; worked out once.
template <class R>
const std::vector<std::string> &fieldKeyTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        forEachField<R>([&](const auto &f) { out.push_back(Json(std::string(f.key)).dump() + ':'); });
        return out;
    }();
    return texts;
}

// The text of `writeJson(r).dump()` written straight from the fields.
template <class R>
void appendJsonFields(std::string &out, const R &r)
{
    // A key given twice keeps its first place and takes the later value:
    // the tree sorts that out.
    if (!distinctFieldKeys<R>()) {
        appendDump(out, writeJson(r));
        return;
    }
    const std::vector<std::string> &keys = fieldKeyTexts<R>();
    std::size_t at = 0;
    bool first = true;
    out += '{';
    forEachField<R>([&](const auto &f) {
        const std::string &key = keys[at++];
        const auto &value = r.*(f.member);
        if constexpr (requires { value.has_value(); }) {
            if (f.omitWhenAbsent && !value.has_value())
                return;
        }
        if (!first)
            out += ',';
        first = false;
        out += key;
        if (f.isCredential)
            out += "\"\"";
        else if (f.writer)
            appendDump(out, f.writer(value));
        else
            appendValue(out, value);
    });
    out += '}';
}

// Reads one field of `object` into `out`, following the field's departures.
template <class R, class T>
void readField(const Field<R, T> &f, const Json &object, R &out)
{
    const auto it = object.find(f.key);
    if (!f.reader && (it == object.end() || it->is_null())) {
        if (f.required)
            throw DecodeError(QStringLiteral("Missing required key \"%1\"").arg(QLatin1String(f.key)));
        return; // keeps the declared default
    }
    try {
        if (f.reader) {
            out.*(f.member) = f.reader(object);
        } else if (f.sectionReader) {
            if (!it->is_object())
                failType(*it, "map");
            out.*(f.member) = f.sectionReader(*it);
        } else {
            out.*(f.member) = readValue<T>(*it);
        }
    } catch (const UnknownEnumText &) {
        if constexpr (std::is_enum_v<T>) {
            if (f.fallback) {
                out.*(f.member) = *f.fallback;
                return;
            }
        }
        if (!f.fallbackToDefault)
            throw;
    } catch (const DecodeError &e) {
        throw DecodeError(QStringLiteral("%1 (key \"%2\")").arg(e.message(), QLatin1String(f.key)));
    } catch (const nlohmann::json::exception &e) {
        throw DecodeError(QStringLiteral("%1 (key \"%2\")").arg(QString::fromUtf8(e.what()), QLatin1String(f.key)));
    }
}

// The strict reader: fails on a wrong JSON type, a missing required key or an
// unknown enumeration text without fallback. Keys no field uses are ignored.
template <class R>
R readJson(const Json &object)
{
    if (!object.is_object())
        failType(object, "map");
    R out{};
    forEachField<R>([&](const auto &f) { readField(f, object, out); });
    return out;
}

// The strict reader of a section that may be absent: null gives R's default.
template <class R>
R readJsonOrDefault(const Json &object)
{
    return object.is_null() ? R{} : readJson<R>(object);
}

} // namespace rec

// Defines the JSON writers of a record whose JSON is exactly its field list:
// `toJson` builds the tree, `appendJson` writes the same text straight from
// the fields. The header declares both:
//   [[nodiscard]] Json toJson() const;
//   void appendJson(std::string &out) const;
#define REC_JSON_WRITERS(R)                                                                                         \
    Json R::toJson() const { return rec::writeJson(*this); }                                                        \
    void R::appendJson(std::string &out) const { rec::appendJsonFields(out, *this); }
