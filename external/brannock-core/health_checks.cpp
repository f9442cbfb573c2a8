/*
 * Measures how fast the members of automatically choosing groups answer, once after loading and
 * then at each group's interval. `start` sets up the timers, `check` launches one probe per
 * member, and each result is recorded, published and followed by a fresh look at the groups'
 * choices. `_generation` ties pending checks and running probes to the `start` call they came
 * from, so results for a replaced configuration are dropped.
 */
#include "external/brannock-core/health_checks.h"

#include "external/brannock-core/core.h"
#include "external/brannock-core/http_probe.h"
#include "external/brannock-core/rpc.h"

#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace brannock {

Json delayValue(const ProbeResult &result)
{
    // At least 1, because `check` records only positive values as a delay: an answer within 0 ms
    // would otherwise count as a failure.
    if (result.error.isEmpty())
        return std::max<qint64>(1, result.elapsedMs);
    return result.timedOut ? -1 : -2;
}

HealthChecks::HealthChecks(Core &core, QObject *parent)
    : QObject(parent)
    , _core(core)
{
}

void HealthChecks::start()
{
    ++_generation;
    for (QTimer *t : _timers)
        delete t;
    _timers.clear();
    for (const GroupDef &g : _core.config.groups) {
        if (g.type != u"url-test" && g.type != u"fallback" && g.type != u"load-balance")
            continue;
        const QString url = g.url.isEmpty() ? _core.testUrl : g.url;
        if (url.isEmpty())
            continue;
        const QString name = g.name;
        const int timeout = g.timeoutMs > 0 ? g.timeoutMs : 5000;
        // Runs from the event loop, after `start` has returned. If `start` is called again before
        // that, the numbers differ and this check is skipped.
        QTimer::singleShot(0, this, [this, name, url, timeout, generation = _generation] {
            if (generation == _generation)
                check(name, url, timeout);
        });
        if (g.intervalSeconds > 0) {
            auto *timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this, name, url, timeout] { check(name, url, timeout); });
            timer->start(g.intervalSeconds * 1000);
            _timers.push_back(timer);
        }
    }
}

void HealthChecks::check(const QString &group, const QString &url, int timeoutMs)
{
    const Outbounds::Outbound *o = _core.outbounds().find(group);
    if (!o)
        return;
    const quint64 generation = _generation;
    // Probes begin on the event loop, so no result callback can run while this loop walks the
    // members.
    for (const QString &member : o->members) {
        HttpProbe::get(_core, member, QUrl(url), timeoutMs, false, this,
                       [this, member, url, generation](const ProbeResult &result) {
                           if (generation != _generation)
                               return;
                           const Json value = delayValue(result);
                           // A failure is recorded as no delay, while the event below still
                           // carries -1 or -2.
                           _core.outbounds().recordDelay(member, value.is_number_integer() && value.get<int>() > 0
                                                                     ? std::optional<int>(value.get<int>())
                                                                     : std::nullopt);
                           _core.events().push("delay", {{"name", member.toStdString()},
                                                         {"url", url.toStdString()},
                                                         {"value", value}});
                           _core.choicesMayHaveChanged();
                       });
    }
}

} // namespace brannock
