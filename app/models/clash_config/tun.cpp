/*
 * Reads the TUN section, filling in an MTU or congestion controller that is missing, and derives
 * two things from it: the section sent to the core and the routes of the VPN. Both derivations
 * take their exclusions from excludedRoutes, so a change there reaches both.
 */
#include "app/models/clash_config/tun.h"

#include "app/foundation/text/cidr.h"
#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

REC_INSTANTIATE(Tun);

namespace tun_detail {

// Takes its inputs by value: the task may outlive the record it was asked of.
QCoro::Task<QList<QString>> subtractRoutes(QList<QString> routes, QList<QString> excluded)
{
    // Only two empty lists end here; exclusions without routes still go to the subtraction.
    if (routes.isEmpty() && excluded.isEmpty())
        co_return QList<QString>{};
    co_return co_await subtractCidrsTask(routes, excluded);
}

} // namespace tun_detail

const QList<QString> &privateRoutes()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QList<QString> routes{
        QStringLiteral("0.0.0.0/8"),      QStringLiteral("10.0.0.0/8"),         QStringLiteral("127.0.0.0/8"),
        QStringLiteral("169.254.0.0/16"), QStringLiteral("172.16.0.0/12"),      QStringLiteral("192.168.0.0/16"),
        QStringLiteral("224.0.0.0/4"),    QStringLiteral("255.255.255.255/32"), QStringLiteral("fc00::/7"),
        QStringLiteral("fe80::/10"),      QStringLiteral("ff00::/8"),
    };
    return routes;
}

qint64 Tun::mtuFromJson(qint64 value)
{
    // Zero and negative values mean the default, not the lower bound: 0 gives 9000, while 500 is
    // raised to 1280 and 70000 is lowered to 65535.
    if (value <= 0)
        return 9000;
    return std::clamp<qint64>(value, 1280, 65535);
}

qint64 Tun::mtuFieldFromJson(const Json &object)
{
    const auto it = object.find("mtu");
    if (it == object.end() || it->is_null())
        return 9000;
    // A text such as "1500" is a type error here and is not converted.
    if (!it->is_number())
        rec::failType(*it, "number");
    return mtuFromJson(rec::readValue<qint64>(*it));
}

QString Tun::congestionControllerFromJson(const Json &object)
{
    const auto it = object.find("congestion-controller");
    if (it == object.end() || it->is_null())
        return QStringLiteral("cubic");
    const QString text = rec::readValue<QString>(*it);
    // An empty text counts as absent, so a section that is read never holds an empty controller
    // name.
    return text.isEmpty() ? QStringLiteral("cubic") : text;
}

REC_JSON_WRITERS(Tun)

Tun Tun::fromJson(const Json &json)
{
    return rec::readJson<Tun>(json);
}

Tun Tun::safeFormJson(const Json &json)
{
    return decodeSalvagingOrDefault<Tun>(QStringLiteral("tun config"), json);
}

QList<QString> Tun::excludedRoutes(bool bypassPrivate) const
{
    // Appends to a copy, so the record keeps the user's own list.
    QList<QString> routes = routeExcludeAddress;
    if (bypassPrivate)
        routes.append(privateRoutes());
    return routes;
}

// Apply this to the stored section, not to its own result: a second call with the bypass on would
// append the private ranges again.
Tun Tun::getRealTun(bool bypassPrivate) const
{
    return copyWith([&](Tun &t) {
        t.autoRoute = true;
        t.routeExcludeAddress = excludedRoutes(bypassPrivate);
    });
}

QCoro::Task<QList<QString>> Tun::vpnRouteAddress(bool bypassPrivate) const
{
    // Not a coroutine itself: both lists are worked out during the call, while the record still
    // exists.
    return tun_detail::subtractRoutes(routeAddress, excludedRoutes(bypassPrivate));
}
