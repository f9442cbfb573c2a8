/*
 * Translates between the core's text form of service checks and the application's typed form.
 * checkServices() turns targets into ids, awaits the core, and maps each returned item back
 * through serviceTargetById() and ServiceCheck::of(). Ids this program does not know never raise
 * an error: an unknown target is skipped and an unknown status becomes `failed`. The display
 * helpers and the ordering of saved ids rest on the same enum tables.
 */
#include "app/core/probes/service_probes.h"

#include "app/core/core_controller.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ServiceCheck);

QString serviceTargetId(ServiceTarget target)
{
    // Gives the table's JSON text, not the enumerator's name: `disneyPlus` becomes "disney-plus".
    return enumJson(target);
}

std::optional<ServiceTarget> serviceTargetById(QStringView id)
{
    return enumFromJson<ServiceTarget>(id);
}

QString label(ServiceTarget target)
{
    switch (target) {
    case ServiceTarget::google:
        return QStringLiteral("Google");
    case ServiceTarget::github:
        return QStringLiteral("GitHub");
    case ServiceTarget::youtube:
        return QStringLiteral("YouTube");
    case ServiceTarget::chatgpt:
        return QStringLiteral("ChatGPT");
    case ServiceTarget::claude:
        return QStringLiteral("Claude");
    case ServiceTarget::gemini:
        return QStringLiteral("Gemini");
    case ServiceTarget::netflix:
        return QStringLiteral("Netflix");
    case ServiceTarget::disneyPlus:
        return QStringLiteral("Disney+");
    case ServiceTarget::primeVideo:
        return QStringLiteral("Prime Video");
    case ServiceTarget::spotify:
        return QStringLiteral("Spotify");
    case ServiceTarget::tiktok:
        return QStringLiteral("TikTok");
    case ServiceTarget::discord:
        return QStringLiteral("Discord");
    case ServiceTarget::bilibili:
        return QStringLiteral("bilibili");
    }
    // Reached only by a value outside the enum. Without a default case, the compiler can warn when
    // a new target lacks a label.
    return {};
}

// For `primeVideo` the id "prime-video" loses its dash, giving
// "assets/images/services/primevideo.svg". A new target needs an image named by the same rule.
QString iconAsset(ServiceTarget target)
{
    // The icon names are the ids without their dashes.
    return QStringLiteral("assets/images/services/") + serviceTargetId(target).remove(u'-') + QStringLiteral(".svg");
}

ServiceProbeStatus serviceProbeStatusById(QStringView id)
{
    return enumFromJson<ServiceProbeStatus>(id).value_or(ServiceProbeStatus::failed);
}

std::optional<QString> ServiceCheck::node() const
{
    // first() must not be called on an empty list.
    if (chains.isEmpty())
        return std::nullopt;
    return chains.first();
}

ServiceCheck ServiceCheck::of(const ServiceCheckItem &item)
{
    ServiceCheck check;
    check.status = serviceProbeStatusById(item.status);
    // A delay of 0 leaves the optional empty, while 1 is kept, so readers need not test for
    // special numbers.
    if (item.delay >= 1)
        check.delay = item.delay;
    check.chains = item.chains;
    if (!item.region.isEmpty())
        check.region = item.region;
    if (item.checkedAt >= 1)
        check.checkedAt = QDateTime::fromMSecsSinceEpoch(item.checkedAt);
    check.coreEpoch = item.coreEpoch;
    check.picksVersion = item.picksVersion;
    return check;
}

QList<ServiceTarget> orderServiceTargets(const QList<QString> &savedIds)
{
    // Saved ids "claude", "x", "github", "claude" give claude, github, then google, youtube,
    // chatgpt and the rest. A target added to the enum later thus still appears for users with an
    // older saved order.
    QList<ServiceTarget> order;
    for (const QString &id : savedIds) {
        const auto target = serviceTargetById(id);
        if (target && !order.contains(*target))
            order.append(*target);
    }
    for (const ServiceTarget target : enumValues<ServiceTarget>()) {
        if (!order.contains(target))
            order.append(target);
    }
    return order;
}

QCoro::Task<QMap<ServiceTarget, ServiceCheck>> checkServices(CoreController &controller, QString proxyName,
                                                             QList<ServiceTarget> targets)
{
    ServiceCheckParams params;
    params.proxyName = std::move(proxyName);
    for (const ServiceTarget target : targets)
        params.names.append(serviceTargetId(target));
    params.timeout = 10'000;
    const QList<ServiceCheckItem> items = co_await controller.serviceCheck(std::move(params));
    // QMap sorts by key, so iterating the result follows the enum's declared order, not the order
    // of `targets`.
    QMap<ServiceTarget, ServiceCheck> checks;
    for (const ServiceCheckItem &item : items) {
        if (const auto target = serviceTargetById(item.name))
            checks.insert(*target, ServiceCheck::of(item));
    }
    co_return checks;
}
