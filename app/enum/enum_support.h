#pragma once

// What every enumeration of the application shares beyond its text table:
// its index, the one failure of its parsers, and the lookup
// through which values reach their localised texts.

#include "app/foundation/text/message_lookup.h"
#include "app/foundation/records/enum_table.h"

#include <QString>

#include <stdexcept>

// The declared position of a value, counted from 0.
template <TabledEnum E>
constexpr int enumIndex(E value)
{
    return int(value);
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
