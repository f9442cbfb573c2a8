#pragma once

// The "tun" section of the core's configuration, as the general section
// keeps it.

#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

#include <qcoro/qcorofwd.h>

// The private address ranges kept out of the TUN device when the user
// bypasses private routes: eleven CIDR texts, IPv4 first.
[[nodiscard]] const QList<QString> &privateRoutes();

struct Tun : Record<Tun>
{
    bool enable = false;
    QString device = QStringLiteral("Larkmoor");
    bool autoRoute = false;
    TunStack stack = TunStack::mips;
    QList<QString> dnsHijack{QStringLiteral("any:53")};
    // CIDR ranges routed into the device; empty: none given.
    QList<QString> routeAddress;
    // From 1280 to 65535 when read.
    qint64 mtu = 9000;
    QString congestionController = QStringLiteral("cubic");
    bool strictRoute = false;
    QList<QString> routeExcludeAddress;

    static qint64 mtuFromJson(qint64 value);
    static qint64 mtuFieldFromJson(const Json &object);
    static QString congestionControllerFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Tun::enable, "enable"),
            field(&Tun::device, "device"),
            field(&Tun::autoRoute, "autoRoute", "auto-route"),
            field(&Tun::stack, "stack"),
            field(&Tun::dnsHijack, "dnsHijack", "dns-hijack"),
            field(&Tun::routeAddress, "routeAddress", "route-address"),
            field(&Tun::mtu, "mtu").readWith(&Tun::mtuFieldFromJson),
            field(&Tun::congestionController, "congestionController", "congestion-controller")
                .readWith(&Tun::congestionControllerFromJson),
            field(&Tun::strictRoute, "strictRoute", "strict-route"),
            field(&Tun::routeExcludeAddress, "routeExcludeAddress", "route-exclude-address"),
        };
    }
    static constexpr std::string_view typeName = "Tun";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Tun fromJson(const Json &json);
    // Salvages damaged entries ("tun config"); null gives the default section.
    [[nodiscard]] static Tun safeFormJson(const Json &json);

    // The user's excluded routes, followed by the private ranges when
    // `bypassPrivate` holds (duplicates kept).
    [[nodiscard]] QList<QString> excludedRoutes(bool bypassPrivate) const;
    // The section as it goes to the core: automatic routing on and the
    // excluded routes of `excludedRoutes`.
    [[nodiscard]] Tun getRealTun(bool bypassPrivate) const;
    // The routes of the VPN options: the route addresses minus the excluded
    // routes, computed on a worker; empty (the default routes) at once when
    // both lists are empty.
    [[nodiscard]] QCoro::Task<QList<QString>> vpnRouteAddress(bool bypassPrivate) const;
};
REC_EXTERN(Tun);
