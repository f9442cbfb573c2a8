/*
 * Keeps one record per carried connection and turns traffic and endings into JSON and `request`
 * events. A caller gets an id from open(), passes it to addBytes() and ends with closed() or
 * close(), which report the connection and erase its record. Bytes go into the record and the
 * shared counters alike, and a one-second timer turns them into rates.
 */
#include "external/brannock-core/connections.h"

#include "external/brannock-core/args.h"
#include "external/brannock-core/rpc.h"

#include <QTimer>
#include <QUuid>

#include <utility>

#include <nlohmann/json.hpp>

namespace brannock {

ConnectionTracker::ConnectionTracker(const EventSink &events, QObject *parent)
    : QObject(parent)
    , _events(events)
    , _ticker(new QTimer(this))
{
    connect(_ticker, &QTimer::timeout, this, &ConnectionTracker::tick);
    _ticker->start(1000);
}

// A null `live` means the connection carried nothing: its byte counts and speeds are written as 0.
// Missing metadata becomes an empty object, so the key is there either way.
Json ConnectionTracker::toJson(const QString &id, const ConnectionInfo &info, const Live *live) const
{
    Json c = Json::object();
    c["id"] = id.toStdString();
    c["upload"] = live ? live->up : 0;
    c["download"] = live ? live->down : 0;
    c["start"] = info.start.toString(Qt::ISODateWithMs).toStdString();
    c["metadata"] = info.metadata ? *info.metadata : Json::object();
    c["chains"] = brannock::toJson(info.chains);
    c["rule"] = info.rule.toStdString();
    c["rulePayload"] = info.rulePayload.toStdString();
    c["downloadSpeed"] = live ? live->downRate : 0;
    c["uploadSpeed"] = live ? live->upRate : 0;
    return c;
}

QString ConnectionTracker::open(ConnectionInfo info, std::function<void()> closer)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The id is kept in the record as well as in the key, because loops over _live see only the
    // values.
    _live.insert(id, Live{id, std::move(info), std::move(closer)});
    return id;
}

void ConnectionTracker::report(ConnectionInfo info)
{
    _events.push("request", toJson(QUuid::createUuid().toString(QUuid::WithoutBraces), info, nullptr));
}

void ConnectionTracker::addBytes(const QString &id, qint64 up, qint64 down)
{
    // An unknown id is ignored, so bytes that arrive after close() do not reach the totals.
    const auto it = _live.find(id);
    if (it == _live.end())
        return;
    it->up += up;
    it->down += down;
    it->upSecond += up;
    it->downSecond += down;
    for (Counters *c : {&_totalAll, &_secondAll}) {
        c->up += up;
        c->down += down;
    }
    if (it->info.proxied) {
        for (Counters *c : {&_totalProxied, &_secondProxied}) {
            c->up += up;
            c->down += down;
        }
    }
}

void ConnectionTracker::closed(const QString &id)
{
    const auto it = _live.find(id);
    if (it == _live.end())
        return;
    _events.push("request", toJson(id, it->info, &*it));
    _live.erase(it);
}

bool ConnectionTracker::close(const QString &id)
{
    const auto it = _live.find(id);
    if (it == _live.end())
        return false;
    // The closer is copied and the record erased before it runs. If it leads back to closed(),
    // that finds no record and sends no second event.
    auto closer = it->closer;
    _events.push("request", toJson(id, it->info, &*it));
    _live.erase(it);
    if (closer)
        closer();
    return true;
}

void ConnectionTracker::closeAll()
{
    closeWhere([](const QStringList &) { return true; });
}

void ConnectionTracker::abandonAll()
{
    // Emptying _live first means that a closer which calls closed() finds nothing there, so no
    // event is pushed.
    const QHash<QString, Live> live = std::exchange(_live, {});
    for (const Live &l : live) {
        if (l.closer)
            l.closer();
    }
}

int ConnectionTracker::closeWhere(const std::function<bool(const QStringList &)> &stale)
{
    // close() erases from _live, so the ids are gathered first and the hash does not change while
    // it is iterated.
    QStringList ids;
    for (const Live &l : _live) {
        if (stale(l.info.chains))
            ids << l.id;
    }
    for (const QString &id : ids)
        close(id);
    return int(ids.size());
}

Json ConnectionTracker::connectionsJson() const
{
    Json list = Json::array();
    std::vector<const Live *> sorted;
    for (const Live &l : _live)
        sorted.push_back(&l);
    std::sort(sorted.begin(), sorted.end(), [](const Live *a, const Live *b) { return a->info.start < b->info.start; });
    for (const Live *l : sorted)
        list.push_back(toJson(l->id, l->info, l));
    return {{"downloadTotal", _totalAll.down}, {"uploadTotal", _totalAll.up}, {"connections", std::move(list)}};
}

Json ConnectionTracker::rate(bool onlyProxied) const
{
    const Counters &c = onlyProxied ? _rateProxied : _rateAll;
    return {{"up", c.up}, {"down", c.down}};
}

Json ConnectionTracker::totals(bool onlyProxied) const
{
    const Counters &c = onlyProxied ? _totalProxied : _totalAll;
    return {{"up", c.up}, {"down", c.down}};
}

void ConnectionTracker::resetTotals()
{
    _totalAll = {};
    _totalProxied = {};
}

void ConnectionTracker::tick()
{
    // The rates hold the bytes of the last full second: 3000 bytes up between two ticks give a
    // rate of 3000 until the next tick, then 0 if nothing more came.
    _rateAll = _secondAll;
    _rateProxied = _secondProxied;
    _secondAll = {};
    _secondProxied = {};
    for (Live &l : _live) {
        l.upRate = l.upSecond;
        l.downRate = l.downSecond;
        l.upSecond = 0;
        l.downSecond = 0;
    }
}

} // namespace brannock
