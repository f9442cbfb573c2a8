#pragma once

#include "platform/cells/cells.h"

#include <QCoreApplication>
#include <QStringList>

// Collects what reaches the cells' error reporter while it lives.
class ReportCapture
{
public:
    ReportCapture()
    {
        _previous = cells::setErrorReporter([this](const QString &where, const std::exception_ptr &error) {
            _reports.append(where + QStringLiteral(": ") + cells::errorText(error));
        });
    }
    ~ReportCapture() { cells::setErrorReporter(std::move(_previous)); }
    ReportCapture(const ReportCapture &) = delete;
    ReportCapture &operator=(const ReportCapture &) = delete;

    [[nodiscard]] const QStringList &reports() const { return _reports; }

private:
    QStringList _reports;
    cells::ErrorReporter _previous;
};

// Lets the event loop take one turn: unwatched cells are disposed then.
inline void turnEventLoop()
{
    QCoreApplication::sendPostedEvents();
}

// A settable cell of any value, for sources in tests.
template <class T>
class Settable : public cells::Notifier<T>
{
public:
    explicit Settable(T start = T())
        : _start(std::move(start))
    {
    }
    T build(cells::Ref &) override { return _start; }

private:
    T _start;
};

template <class T>
using SettableProvider = cells::NotifierProvider<Settable<T>>;
