#pragma once

// What every enumeration of the application shares beyond its text table:
// its index, its text form, the one failure of its parsers, and the lookup
// through which values reach their localised texts.

#include "app/models/enum_table.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <stdexcept>

// The declared position of a value, counted from 0.
template <TabledEnum E>
constexpr int enumIndex(E value)
{
    return int(value);
}

// The text form of a value: the enumeration name, "." and the value name.
template <TabledEnum E>
QString enumText(E value)
{
    return enumTypeName<E>() + u'.' + enumName(value);
}

// True when the table lists every value once and in declared order, so that
// a value's index is also its place in the table and in `enumValues`.
template <TabledEnum E>
constexpr bool enumTableInDeclaredOrder()
{
    const auto &entries = enumEntries<E>().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (int(entries[i].value) != int(i))
            return false;
    }
    return true;
}

// A text that names no value of an enumeration. `argument` names what was
// read ("value"); the message says what was expected.
class EnumParseError : public std::invalid_argument
{
public:
    EnumParseError(QString argument, const QString &message, const QString &text);

    [[nodiscard]] const QString &argument() const { return _argument; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const QString &text() const { return _text; }

private:
    QString _argument;
    QString _message;
    QString _text;
};

// Localised texts by message key, with the message's arguments (counts for
// plural forms, names). The message catalogue installs its lookup at
// start-up; until then (and in tests that install none) a message reads as
// its key, followed by its arguments in parentheses when it has any, which
// keeps a missing text visible instead of blank.
using MessageLookup = std::function<QString(const QString &key, const QVariantList &args)>;

void installMessageLookup(MessageLookup lookup);
[[nodiscard]] QString lookupMessage(const QString &key, const QVariantList &args = {});
