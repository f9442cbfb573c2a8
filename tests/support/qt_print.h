#pragma once

// Readable Qt texts in GoogleTest failure messages; one definition for every
// test program, so any two test headers can be included together.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << '[' << texts.join(QLatin1String(", ")).toStdString() << ']';
}
