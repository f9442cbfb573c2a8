#pragma once

// The connections the core carries: their records, byte counts, rates, and
// the traffic totals. Every connection is reported as a `request` event once
// it ends, with the bytes it carried.

#include "external/brannock-core/json_types.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace brannock {

class EventSink;

struct ConnectionInfo
{
    QDateTime start;
    std::shared_ptr<Json> metadata; // the TrackerInfo "metadata" object
    QStringList chains;
    QString rule;
    QString rulePayload;
    bool proxied = false; // left through an upstream, not DIRECT
};

class ConnectionTracker : public QObject
{
    Q_OBJECT
public:
    ConnectionTracker(const EventSink &events, QObject *parent = nullptr);

    // A connection that is carried; `closer` ends it. Gives its id.
    QString open(ConnectionInfo info, std::function<void()> closer);
    // A connection that was refused or failed: only reported.
    void report(ConnectionInfo info);
    void addBytes(const QString &id, qint64 up, qint64 down);
    // The connection ended by itself: reported and forgotten.
    void closed(const QString &id);

    bool close(const QString &id);
    void closeAll();
    // Ends every connection without reporting it: at the end of the process
    // no one reads the reports, and thousands of them only delay the exit.
    void abandonAll();
    // Ends the connections whose chain `stale` rejects.
    int closeWhere(const std::function<bool(const QStringList &chains)> &stale);

    [[nodiscard]] int count() const { return int(_live.size()); }
    [[nodiscard]] Json connectionsJson() const;
    // Bytes per second over the last second / since the start or the last
    // reset; `onlyProxied` leaves DIRECT connections out.
    [[nodiscard]] Json rate(bool onlyProxied) const;
    [[nodiscard]] Json totals(bool onlyProxied) const;
    void resetTotals();

private:
    struct Live
    {
        QString id;
        ConnectionInfo info;
        std::function<void()> closer;
        qint64 up = 0;
        qint64 down = 0;
        qint64 upSecond = 0;
        qint64 downSecond = 0;
        qint64 upRate = 0;
        qint64 downRate = 0;
    };
    struct Counters
    {
        qint64 up = 0;
        qint64 down = 0;
    };

    void tick();
    [[nodiscard]] Json toJson(const QString &id, const ConnectionInfo &info, const Live *live) const;

    const EventSink &_events;
    QHash<QString, Live> _live;
    Counters _totalAll, _totalProxied, _secondAll, _secondProxied, _rateAll, _rateProxied;
    QTimer *_ticker = nullptr;
};

} // namespace brannock
