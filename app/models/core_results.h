#pragma once

// What the core answers to the application's methods. The keys are the
// core's own: kebab-case, camelCase in the memory figures, capitalised in a
// provider's subscription figures. Every record has a strict reader.

#include "app/foundation/records/json_value.h"
#include "app/models/subscription_info.h"

#include <optional>

// `changeProxy`: a non-empty message is a failure with that text.
struct ChangeProxyResult : Record<ChangeProxyResult>
{
    QString message;
    bool changed = false;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ChangeProxyResult::message, "message"),
            field(&ChangeProxyResult::changed, "changed"),
        };
    }
    static constexpr std::string_view typeName = "ChangeProxyResult";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ChangeProxyResult fromJson(const Json &json);
};
REC_EXTERN(ChangeProxyResult);

// `getProxies`: every proxy and group by name with the core's description
// object, kept as sent for the groups computation, and the names in the
// core's order.
struct ProxiesData : Record<ProxiesData>
{
    OrderedMap<QString, JsonValue> proxies;
    QList<QString> all;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProxiesData::proxies, "proxies").require(),
            field(&ProxiesData::all, "all").require(),
        };
    }
    static constexpr std::string_view typeName = "ProxiesData";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ProxiesData fromJson(const Json &json);
};
REC_EXTERN(ProxiesData);

// `asyncTestDelay` and the `delay` event. The screens show -1 as a timeout
// and any other failure value as a failed test.
struct Delay : Record<Delay>
{
    QString name;
    QString url;
    // Milliseconds.
    std::optional<qint64> value;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Delay::name, "name").require(),
            field(&Delay::url, "url").require(),
            field(&Delay::value, "value"),
        };
    }
    static constexpr std::string_view typeName = "Delay";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Delay fromJson(const Json &json);
};
REC_EXTERN(Delay);

// `watchRoute` and the `routeChanged` event: the core's stamps and, per
// group, the proxy it routes the group through.
struct RouteSnapshot : Record<RouteSnapshot>
{
    qint64 coreEpoch = 0;
    qint64 picksVersion = 0;
    OrderedMap<QString, QString> picks;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&RouteSnapshot::coreEpoch, "coreEpoch", "core-epoch"),
            field(&RouteSnapshot::picksVersion, "picksVersion", "picks-version"),
            field(&RouteSnapshot::picks, "picks"),
        };
    }
    static constexpr std::string_view typeName = "RouteSnapshot";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static RouteSnapshot fromJson(const Json &json);
};
REC_EXTERN(RouteSnapshot);

// A provider's figures in the core's capitalised form ("Upload", "Download",
// "Total", "Expire"); JSON null gives none, a missing figure 0, and a figure
// that is not a number fails.
[[nodiscard]] std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json &object);

// One proxy or rule provider of the running core.
struct ExternalProvider : Record<ExternalProvider>
{
    QString name;
    // The callers test for "Rule".
    QString type;
    std::optional<QString> path;
    qint64 count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    // The callers test for "HTTP" and "File".
    QString vehicleType;
    QDateTime updateAt;

    static auto fields()
    {
        using namespace rec;
        using P = ExternalProvider;
        return rec::FieldList{
            field(&P::name, "name").require(),
            field(&P::type, "type").require(),
            field(&P::path, "path"),
            field(&P::count, "count").require(),
            // Read from the core's capitalised form, written in the record's own.
            field(&P::subscriptionInfo, "subscriptionInfo", "subscription-info").readWith(&readSubscriptionInfo),
            field(&P::vehicleType, "vehicleType", "vehicle-type").require(),
            field(&P::updateAt, "updateAt", "update-at").require(),
        };
    }
    static constexpr std::string_view typeName = "ExternalProvider";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ExternalProvider fromJson(const Json &json);

    // The key under which the application marks the provider as updating.
    [[nodiscard]] QString updatingKey() const;

private:
    static std::optional<SubscriptionInfo> readSubscriptionInfo(const Json &object);
};
REC_EXTERN(ExternalProvider);

// `getExternalProviders`: the objects of the answer, each read strictly;
// items that are not objects are skipped, and no answer (null) gives none.
[[nodiscard]] QList<ExternalProvider> externalProvidersFromJson(const Json &answer);

// `getMemoryStats`, in bytes.
struct CoreMemoryStats : Record<CoreMemoryStats>
{
    qint64 rss = 0;
    qint64 heapInuse = 0;
    qint64 heapIdle = 0;
    qint64 stackInuse = 0;
    qint64 runtimeOther = 0;

    static auto fields()
    {
        using namespace rec;
        using S = CoreMemoryStats;
        return rec::FieldList{
            field(&S::rss, "rss"),
            field(&S::heapInuse, "heapInuse"),
            field(&S::heapIdle, "heapIdle"),
            field(&S::stackInuse, "stackInuse"),
            field(&S::runtimeOther, "runtimeOther"),
        };
    }
    static constexpr std::string_view typeName = "CoreMemoryStats";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static CoreMemoryStats fromJson(const Json &json);
};
REC_EXTERN(CoreMemoryStats);

// `outboundIp`, for one lookup service: its raw answer body, which the
// parser registered for `url` turns into an `IpInfo`, and the route stamps.
struct OutboundIpResult : Record<OutboundIpResult>
{
    QString url;
    QString body;
    qint64 delay = 0;
    QList<QString> chains;
    std::optional<QString> error;
    qint64 coreEpoch = 0;
    qint64 picksVersion = 0;

    static auto fields()
    {
        using namespace rec;
        using O = OutboundIpResult;
        return rec::FieldList{
            field(&O::url, "url"),
            field(&O::body, "body"),
            field(&O::delay, "delay"),
            field(&O::chains, "chains"),
            field(&O::error, "error"),
            field(&O::coreEpoch, "coreEpoch", "core-epoch"),
            field(&O::picksVersion, "picksVersion", "picks-version"),
        };
    }
    static constexpr std::string_view typeName = "OutboundIpResult";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static OutboundIpResult fromJson(const Json &json);
};
REC_EXTERN(OutboundIpResult);

// One item of the `serviceCheck` answer.
struct ServiceCheckItem : Record<ServiceCheckItem>
{
    QString name;
    QString status;
    // Empty: none.
    QString region;
    // Milliseconds; below 1: none.
    qint64 delay = 0;
    QList<QString> chains;
    // Milliseconds since 1970; below 1: none.
    qint64 checkedAt = 0;
    qint64 coreEpoch = 0;
    qint64 picksVersion = 0;

    static auto fields()
    {
        using namespace rec;
        using S = ServiceCheckItem;
        return rec::FieldList{
            field(&S::name, "name"),
            field(&S::status, "status"),
            field(&S::region, "region"),
            field(&S::delay, "delay"),
            field(&S::chains, "chains"),
            field(&S::checkedAt, "checkedAt", "checked-at"),
            field(&S::coreEpoch, "coreEpoch", "core-epoch"),
            field(&S::picksVersion, "picksVersion", "picks-version"),
        };
    }
    static constexpr std::string_view typeName = "ServiceCheckItem";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ServiceCheckItem fromJson(const Json &json);
};
REC_EXTERN(ServiceCheckItem);

// The `serviceCheck` answer: a list of objects, each read strictly; no
// answer (null) gives none.
[[nodiscard]] QList<ServiceCheckItem> serviceCheckItemsFromJson(const Json &answer);
