#pragma once

// Name resolution: names in the configuration's `hosts` first, then the
// system resolver. Every lookup is reported as a `dns` event.

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace brannock {

class EventSink;
class Logger;

class Resolver : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QList<QHostAddress> &addresses, const QString &error)>;

    Resolver(const EventSink &events, const Logger &log, QObject *parent = nullptr);

    void configure(const QMap<QString, QStringList> &hosts, bool ipv6);

    // The addresses `hosts` gives a name (following names that map to names);
    // empty when it has none.
    [[nodiscard]] QList<QHostAddress> fromHosts(const QString &host) const;

    // `initiator` names who asked ("direct", "proxy", "rule"). `done` runs
    // later on the event loop, never inside this call, and not at all once
    // `context` is gone.
    void resolve(const QString &host, const QString &initiator, QObject *context, Done done);

private:
    [[nodiscard]] QList<QHostAddress> usable(const QList<QHostAddress> &addresses) const;
    void report(const QString &host, const QString &initiator, const QString &upstream,
                const QList<QHostAddress> &answers, const QString &error, qint64 elapsedMs) const;

    const EventSink &_events;
    const Logger &_log;
    QMap<QString, QStringList> _hosts;
    bool _ipv6 = false;
};

} // namespace brannock
