/*
 * Looks up the reputation of one address per cell and decides how long the outcome is kept.
 * `lookUp` reads the client, hosts and cooldown, then waits for the answer; success keeps the
 * cell, failure holds it by a link that a timer closes.
 */
#include "app/providers/ip_quality_cells.h"

#include "app/foundation/text/common_print.h"
#include "app/common/net/request.h"
#include "app/core/probes/ip_quality.h"
#include "app/providers/settings_cells.h"

#include <memory>

using namespace std::chrono_literals;

namespace ip_quality_cells_detail {

// "ip quality lookup failed for <address>: identMe timeout, ipApiCom failed".
QString failureLine(const QString &address, const IpQualityLookupException &error)
{
    QStringList failures;
    for (const auto &[source, status] : error.failures())
        failures.append(label(source) + u' ' + enumName(status));
    return QStringLiteral("ip quality lookup failed for ") + address + QStringLiteral(": ")
           + failures.join(QStringLiteral(", "));
}

QCoro::Task<IpQuality> lookUp(cells::Ref &ref, const QString &address)
{
    // Disposing the cell cancels the lookup: nobody shows the address any
    // more. The token outlives whichever of the two ends last.
    const auto token = std::make_shared<CancelToken>();
    ref.onDispose([token] { token->cancel(); });
    // These are read before the wait, while the cell is surely there, and not watched, so a change
    // of settings does not restart a lookup under way.
    const HttpClient client = ref.read(ipQualityClientProvider);
    const IpQualityHosts hosts = ref.read(ipQualityHostsProvider);
    const std::chrono::milliseconds cooldown = ref.read(ipQualityFailureCooldownProvider);
    try {
        IpQuality quality = co_await lookupIpQuality(client, address, token.get(), hosts);
        // The cell may have gone during the wait. The link is dropped unclosed, so nothing here
        // ends the hold.
        if (ref.mounted())
            (void)ref.keepAlive();
        co_return quality;
    } catch (const IpQualityLookupException &error) {
        // With the cell gone there is nothing to hold, so the error passes on without a log line
        // or a cooldown.
        if (!ref.mounted())
            throw;
        commonPrint().log(failureLine(address, error), LogLevel::warning);
        // Held for the cooldown; the timer goes with the cell.
        cells::KeepAliveLink link = ref.keepAlive();
        // At the default of 300 s, a lookup that fails at 12:00 is held until 12:05.
        ref.clock().singleShot(cooldown, ref.context(), [link]() mutable { link.close(); });
        throw;
    }
}

} // namespace ip_quality_cells_detail

const cells::FutureProviderFamily<IpQuality, QString> ipQualityProvider{
    "ipQualityProvider",
    [](cells::Ref &ref, const QString &address) { return ip_quality_cells_detail::lookUp(ref, address); }};

const cells::Provider<std::chrono::milliseconds> ipQualityFailureCooldownProvider{
    "ipQualityFailureCooldownProvider", [](cells::Ref &) { return std::chrono::milliseconds(300s); },
    cells::Lifetime::keepAlive};

const cells::Provider<HttpClient> ipQualityClientProvider{
    "ipQualityClientProvider", [](cells::Ref &) { return request().releaseCheckClient(); }};

// Watched, so lookups begun after a settings change read the new hosts.
const cells::Provider<IpQualityHosts> ipQualityHostsProvider{
    "ipQualityHostsProvider", [](cells::Ref &ref) { return ref.watch(lookupEndpointsProvider).ipQualityHosts; }};
