/*
 * Swaps in a console writer that appends to a list, and puts the former writer back on
 * destruction.
 */
#pragma once

#include "app/foundation/text/common_print.h"

#include <QStringList>

// Collects the console lines of CommonPrint while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The writer holds `this`, so the object must not be copied or moved. Nested captures must
        // end in reverse order.
        _previous = commonPrint().setConsoleWriter([this](const QString &line) { _lines.append(line); });
    }
    ~LogCapture() { commonPrint().setConsoleWriter(std::move(_previous)); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] const QStringList &lines() const { return _lines; }
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
    CommonPrint::ConsoleWriter _previous;
};
