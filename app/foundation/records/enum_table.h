#pragma once

// Enumerations with a table of their texts.
//
// Every `enum class` that is stored, sent or shown declares next to itself an
// `enumTable` overload, found by argument-dependent lookup:
//
//   enum class LogLevel { debug, info, warning, error, silent };
//   constexpr auto enumTable(LogLevel) {
//       return EnumTable<LogLevel, 5>{"LogLevel", {{
//           {LogLevel::debug, "debug"}, {LogLevel::info, "info"}, ...
//       }}};
//   }
//
// `name` is the value's own name (text form, database columns); `json` is the
// text used in JSON and YAML, and defaults to the name when left out. An
// explicit "" is a JSON text of its own (an empty string), not a default.

#include <QString>

#include <array>
#include <optional>
#include <string_view>

template <class E>
struct EnumEntry
{
    E value;
    std::string_view name;
    std::string_view json = {};

    [[nodiscard]] constexpr std::string_view jsonText() const { return json.data() == nullptr ? name : json; }
};

template <class E, std::size_t N>
struct EnumTable
{
    std::string_view typeName;
    std::array<EnumEntry<E>, N> entries;
};

template <class E>
concept TabledEnum = std::is_enum_v<E> && requires(E e) { enumTable(e); };

template <TabledEnum E>
inline constexpr auto enumTableOf = enumTable(E{});

template <TabledEnum E>
constexpr const auto &enumEntries()
{
    return enumTableOf<E>;
}

// All values in declared order.
template <TabledEnum E>
constexpr auto enumValues()
{
    constexpr const auto &table = enumEntries<E>();
    std::array<E, table.entries.size()> out{};
    for (std::size_t i = 0; i < table.entries.size(); ++i)
        out[i] = table.entries[i].value;
    return out;
}

template <TabledEnum E>
constexpr const EnumEntry<E> *enumEntry(E value)
{
    for (const auto &entry : enumEntries<E>().entries) {
        if (entry.value == value)
            return &entry;
    }
    return nullptr;
}

namespace enum_table_detail {

// The names (or JSON texts) of every entry as QStrings, made once: a row or
// a document writes the same few texts many times, and a copy of a made
// text is only a reference. Never freed, so that code running at exit can
// still use them.
template <TabledEnum E, bool json>
const QString &textOf(const EnumEntry<E> &entry)
{
    constexpr const auto &entries = enumEntries<E>().entries;
    static const auto *texts = [] {
        auto *out = new std::array<QString, entries.size()>;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string_view text = json ? entries[i].jsonText() : entries[i].name;
            (*out)[i] = QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        return out;
    }();
    return (*texts)[std::size_t(&entry - entries.data())];
}

} // namespace enum_table_detail

template <TabledEnum E>
QString enumName(E value)
{
    const auto *entry = enumEntry(value);
    return entry ? enum_table_detail::textOf<E, false>(*entry) : QString();
}

template <TabledEnum E>
QString enumJson(E value)
{
    const auto *entry = enumEntry(value);
    return entry ? enum_table_detail::textOf<E, true>(*entry) : QString();
}

template <TabledEnum E>
QString enumTypeName()
{
    const auto name = enumEntries<E>().typeName;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

template <TabledEnum E>
std::optional<E> enumFromJson(QStringView text)
{
    for (const auto &entry : enumEntries<E>().entries) {
        const auto t = entry.jsonText();
        if (text == QLatin1String(t.data(), qsizetype(t.size())))
            return entry.value;
    }
    return std::nullopt;
}

template <TabledEnum E>
std::optional<E> enumFromName(QStringView text)
{
    for (const auto &entry : enumEntries<E>().entries) {
        if (text == QLatin1String(entry.name.data(), qsizetype(entry.name.size())))
            return entry.value;
    }
    return std::nullopt;
}

// The JSON texts of every value, for failure messages: "a, b, c".
template <TabledEnum E>
QString enumSupportedTexts()
{
    QString out;
    for (const auto &entry : enumEntries<E>().entries) {
        if (!out.isEmpty())
            out += QLatin1String(", ");
        const auto t = entry.jsonText();
        out += QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    return out;
}

// The text form of a value: the enumeration name, "." and the value name.
template <TabledEnum E>
QString enumText(E value)
{
    return enumTypeName<E>() + u'.' + enumName(value);
}
