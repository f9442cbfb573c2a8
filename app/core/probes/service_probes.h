#pragma once

// The services whose reachability the dashboard shows, the statuses the
// core reports for them, the application's form of one result, and the
// user's order of the services. The checks themselves run in the core,
// through the route the caller names.

#include "app/models/core_results.h"
#include "app/foundation/records/record.h"

#include <QCoroTask>
#include <QMap>

class CoreController;

// The JSON text of each value is the id sent to and received from the core
// and stored in the settings.
enum class ServiceTarget {
    google,
    github,
    youtube,
    chatgpt,
    claude,
    gemini,
    netflix,
    disneyPlus,
    primeVideo,
    spotify,
    tiktok,
    discord,
    bilibili,
};

constexpr auto enumTable(ServiceTarget)
{
    using T = ServiceTarget;
    return EnumTable<T, 13>{"ServiceTarget",
                            {{{T::google, "google"},
                              {T::github, "github"},
                              {T::youtube, "youtube"},
                              {T::chatgpt, "chatgpt"},
                              {T::claude, "claude"},
                              {T::gemini, "gemini"},
                              {T::netflix, "netflix"},
                              {T::disneyPlus, "disneyPlus", "disney-plus"},
                              {T::primeVideo, "primeVideo", "prime-video"},
                              {T::spotify, "spotify"},
                              {T::tiktok, "tiktok"},
                              {T::discord, "discord"},
                              {T::bilibili, "bilibili"}}}};
}

[[nodiscard]] QString serviceTargetId(ServiceTarget target);
[[nodiscard]] std::optional<ServiceTarget> serviceTargetById(QStringView id);
// The name shown: "Disney+", "Prime Video", ...
[[nodiscard]] QString label(ServiceTarget target);
// The image "assets/images/services/<icon name>.svg".
[[nodiscard]] QString iconAsset(ServiceTarget target);

// The JSON text of each value is the id the core sends.
enum class ServiceProbeStatus {
    available,
    unavailable,
    restricted,
    disallowedIsp,
    blocked,
    unsupportedRegion,
    originalsOnly,
    comingSoon,
    timeout,
    failed,
};

constexpr auto enumTable(ServiceProbeStatus)
{
    using S = ServiceProbeStatus;
    return EnumTable<S, 10>{"ServiceProbeStatus",
                            {{{S::available, "available"},
                              {S::unavailable, "unavailable"},
                              {S::restricted, "restricted"},
                              {S::disallowedIsp, "disallowedIsp", "disallowed-isp"},
                              {S::blocked, "blocked"},
                              {S::unsupportedRegion, "unsupportedRegion", "unsupported-region"},
                              {S::originalsOnly, "originalsOnly", "originals-only"},
                              {S::comingSoon, "comingSoon", "coming-soon"},
                              {S::timeout, "timeout"},
                              {S::failed, "failed"}}}};
}

// `failed` for an id the application does not know.
[[nodiscard]] ServiceProbeStatus serviceProbeStatusById(QStringView id);

// One service's result as the application keeps it.
struct ServiceCheck : Record<ServiceCheck>
{
    ServiceProbeStatus status = ServiceProbeStatus::failed;
    std::optional<qint64> delay;
    QList<QString> chains;
    std::optional<QString> region;
    // Local time.
    std::optional<QDateTime> checkedAt;
    qint64 coreEpoch = 0;
    qint64 picksVersion = 0;

    static auto fields()
    {
        using namespace rec;
        using C = ServiceCheck;
        return rec::FieldList{
            field(&C::status, "status"),       field(&C::delay, "delay"),
            field(&C::chains, "chains"),       field(&C::region, "region"),
            field(&C::checkedAt, "checkedAt"), field(&C::coreEpoch, "coreEpoch"),
            field(&C::picksVersion, "picksVersion"),
        };
    }
    static constexpr std::string_view typeName = "ServiceCheck";

    // The first proxy of the route, if any.
    [[nodiscard]] std::optional<QString> node() const;

    // A delay or time below 1 and an empty region are none; an unknown
    // status is `failed`.
    [[nodiscard]] static ServiceCheck of(const ServiceCheckItem &item);
};
REC_EXTERN(ServiceCheck);

// A probe's answer with the core state it was taken under, as the probe
// cells keep it per route.
template <class T>
struct ProbeAnswer
{
    std::optional<T> value;
    std::optional<qint64> coreEpoch;
    std::optional<qint64> picksVersion;
    QList<QString> chains;

    friend bool operator==(const ProbeAnswer &, const ProbeAnswer &) = default;
};

// Every target once: first those of `savedIds` in their order (the first
// occurrence wins, unknown ids are skipped), then the rest in declared
// order.
[[nodiscard]] QList<ServiceTarget> orderServiceTargets(const QList<QString> &savedIds);

// Asks the core to check `targets` (in the given order) through
// `proxyName`, passed unchanged, 10 s per check. Items for no known target
// are dropped, a later item for a target replaces an earlier one, and
// targets the core did not answer for are absent. No answer: an empty map.
[[nodiscard]] QCoro::Task<QMap<ServiceTarget, ServiceCheck>> checkServices(CoreController &controller,
                                                                            QString proxyName,
                                                                            QList<ServiceTarget> targets);
