#pragma once

// Keys of cell families: hashed, compared with ==, and shown in the member's
// name ("loadingProvider(LoadingTag.proxies)").
//
// A key is any value with == and either a qHash overload or std::hash:
// texts, numbers, enumerations, records, optionals and tuples of these. An
// enumeration with an `enumText` function beside it (found by
// argument-dependent lookup) shows as that text.

#include <QHashFunctions>
#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace cells::detail {

template <class K>
size_t keyHash(const K &key);
template <class T>
size_t keyHash(const std::optional<T> &key);
template <class... Ts>
size_t keyHash(const std::tuple<Ts...> &key);
template <class K>
QString keyText(const K &key);
template <class T>
QString keyText(const std::optional<T> &key);
template <class... Ts>
QString keyText(const std::tuple<Ts...> &key);

inline QString keyText(const QString &key)
{
    return key;
}

inline QString keyText(bool key)
{
    return key ? QStringLiteral("true") : QStringLiteral("false");
}

template <class T>
size_t keyHash(const std::optional<T> &key)
{
    return key ? qHashMulti(1, keyHash(*key)) : size_t(0);
}

template <class... Ts>
size_t keyHash(const std::tuple<Ts...> &key)
{
    return std::apply([](const auto &...parts) { return qHashMulti(0, keyHash(parts)...); }, key);
}

template <class K>
size_t keyHash(const K &key)
{
    if constexpr (std::is_enum_v<K>)
        return qHash(std::underlying_type_t<K>(key));
    else if constexpr (requires { qHash(key, size_t(0)); })
        return qHash(key, size_t(0));
    else
        return std::hash<K>{}(key);
}

template <class T>
QString keyText(const std::optional<T> &key)
{
    return key ? keyText(*key) : QStringLiteral("null");
}

template <class... Ts>
QString keyText(const std::tuple<Ts...> &key)
{
    QString out;
    std::apply(
        [&](const auto &...parts) {
            ((out += (out.isEmpty() ? QString() : QStringLiteral(", ")) + keyText(parts)), ...);
        },
        key);
    return out;
}

template <class K>
QString keyText(const K &key)
{
    if constexpr (requires { { enumText(key) } -> std::convertible_to<QString>; })
        return enumText(key);
    else if constexpr (std::is_enum_v<K>)
        return QString::number(std::underlying_type_t<K>(key));
    else if constexpr (std::is_arithmetic_v<K>)
        return QString::number(key);
    else if constexpr (requires { key.toString(); })
        return key.toString();
    else
        return QStringLiteral("?");
}

// A family key without its type, as the container stores it.
class KeyBase
{
public:
    virtual ~KeyBase() = default;
    [[nodiscard]] virtual size_t hash() const = 0;
    // `other` is a key of the same family, so of the same type.
    [[nodiscard]] virtual bool equals(const KeyBase &other) const = 0;
    [[nodiscard]] virtual QString text() const = 0;
};

using KeyPtr = std::shared_ptr<const KeyBase>;

template <class K>
class Key final : public KeyBase
{
public:
    explicit Key(K key)
        : value(std::move(key))
    {
    }

    [[nodiscard]] size_t hash() const override { return keyHash(value); }
    [[nodiscard]] bool equals(const KeyBase &other) const override
    {
        return value == static_cast<const Key &>(other).value;
    }
    [[nodiscard]] QString text() const override { return keyText(value); }

    const K value;
};

template <class K>
const K &keyValue(const KeyBase *key)
{
    return static_cast<const Key<K> *>(key)->value;
}

inline bool sameKey(const KeyBase *a, const KeyBase *b)
{
    if (a == b)
        return true;
    return a && b && a->equals(*b);
}

} // namespace cells::detail
