/*
 * Turns a host name into addresses and hands them to a callback. resolve() tries three sources in
 * turn: the host as a literal address, the configured hosts through fromHosts(), then the system
 * resolver. Answers from the last two are filtered by usable() and go through report(), which
 * sends the event, before the callback is queued.
 */
#include "external/brannock-core/resolver.h"

#include "external/brannock-core/logger.h"
#include "external/brannock-core/rpc.h"
#include "external/brannock-core/rules.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace brannock {

Resolver::Resolver(const EventSink &events, const Logger &log, QObject *parent)
    : QObject(parent)
    , _events(events)
    , _log(log)
{
}

void Resolver::configure(const QMap<QString, QStringList> &hosts, bool ipv6)
{
    _hosts = hosts;
    _ipv6 = ipv6;
}

QList<QHostAddress> Resolver::fromHosts(const QString &rawHost) const
{
    QString host = rawHost.toLower();
    // A name may map to another name; a short chain is followed, a loop is not.
    for (int hop = 0; hop < 8; ++hop) {
        const QStringList *targets = nullptr;
        // An exact name wins over patterns. Patterns are tried in the sorted order of the map's
        // keys, and the first match is taken.
        const auto exact = _hosts.constFind(host);
        if (exact != _hosts.constEnd()) {
            targets = &exact.value();
        } else {
            for (auto it = _hosts.constBegin(); it != _hosts.constEnd(); ++it) {
                if ((it.key().startsWith(u"+.") || it.key().startsWith(u"*.") || it.key().startsWith(u'.'))
                    && matchDomainPattern(it.key(), host)) {
                    targets = &it.value();
                    break;
                }
            }
        }
        if (!targets || targets->isEmpty())
            return {};
        QList<QHostAddress> addresses;
        for (const QString &t : *targets) {
            QHostAddress a;
            if (a.setAddress(t))
                addresses << a;
        }
        // One address among the targets is enough to stop here; names beside it are ignored.
        // Without an address only the first name is followed.
        if (!addresses.isEmpty())
            return usable(addresses);
        host = targets->first().toLower();
    }
    return {};
}

QList<QHostAddress> Resolver::usable(const QList<QHostAddress> &addresses) const
{
    QList<QHostAddress> v4;
    QList<QHostAddress> v6;
    for (const QHostAddress &a : addresses)
        (a.protocol() == QAbstractSocket::IPv6Protocol ? v6 : v4) << a;
    return _ipv6 ? v4 + v6 : v4;
}

void Resolver::resolve(const QString &host, const QString &initiator, QObject *context, Done done)
{
    QPointer<QObject> guard(context);
    // The zero timer puts `done` on the event loop even when the answer is known at once. The
    // check inside covers a context that went away during the lookup.
    auto finish = [guard, done](QList<QHostAddress> addresses, QString error) {
        QTimer::singleShot(0, guard.data(), [guard, done, addresses, error] {
            if (guard)
                done(addresses, error);
        });
    };
    QHostAddress literal;
    // A literal needs no lookup, so it is neither reported nor filtered by the IPv6 setting.
    if (literal.setAddress(host)) {
        finish({literal}, {});
        return;
    }
    const QList<QHostAddress> mapped = fromHosts(host);
    if (!mapped.isEmpty()) {
        report(host, initiator, QStringLiteral("hosts"), mapped, {}, 0);
        finish(mapped, {});
        return;
    }
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    QHostInfo::lookupHost(host, this, [this, host, initiator, timer, finish](const QHostInfo &info) {
        QList<QHostAddress> addresses = usable(info.addresses());
        QString error;
        if (info.error() != QHostInfo::NoError)
            error = info.errorString();
        else if (addresses.isEmpty())
            error = QStringLiteral("no usable address for ") + host;
        report(host, initiator, QStringLiteral("system"), addresses, error, timer->elapsed());
        if (!error.isEmpty())
            _log.warning(QStringLiteral("[DNS] resolve %1 failed: %2").arg(host, error));
        finish(addresses, error);
    });
}

void Resolver::report(const QString &host, const QString &initiator, const QString &upstream,
                      const QList<QHostAddress> &answers, const QString &error, qint64 elapsedMs) const
{
    Json list = Json::array();
    for (const QHostAddress &a : answers)
        list.push_back(a.toString().toStdString());
    Json query = Json::object();
    query["domain"] = host.toStdString();
    query["type"] = _ipv6 ? "AAAA" : "A";
    query["initiator"] = initiator.toStdString();
    query["upstream"] = upstream.toStdString();
    query["cached"] = false;
    query["answers"] = std::move(list);
    query["rcode"] = error.isEmpty() ? "NOERROR" : "NXDOMAIN";
    query["error"] = error.toStdString();
    query["delay"] = elapsedMs;
    query["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    _events.push("dns", query);
    _log.debug(QStringLiteral("[DNS] %1 --> %2").arg(host, error.isEmpty() ? QStringLiteral("ok") : error));
}

} // namespace brannock
