/*
 * Measures an outbound address through the core and returns it as answers by key. `probe` chooses
 * what to go through, waits for the lookup, and files the parsed result under one or two keys. The
 * lookup URLs follow the settings, but a running probe keeps those it read before its wait.
 */
#include "app/providers/outbound_ip_cells.h"

#include "app/core/probes/outbound_ip_probe.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/settings_cells.h"

QCoro::Task<OutboundIpProbe::Answers> OutboundIpProbe::probe(QString key, RouteState route)
{
    cells::Ref r = ref();
    CoreController *core = r.read(coreHandlerProvider);
    const OutboundIpUrls urls = r.read(outboundIpUrlsProvider);
    const QString through = key.isEmpty() && !route.proxied ? QString::fromLatin1("DIRECT") : key;

    const std::optional<OutboundIpResult> result = co_await lookupOutboundIp(*core, through, urls);
    const std::optional<IpInfo> info = parseOutboundIp(result, urls);
    Answer answer{.value = info,
                  .coreEpoch = result ? std::optional(result->coreEpoch) : std::nullopt,
                  .picksVersion = result ? std::optional(result->picksVersion) : std::nullopt,
                  .chains = result ? result->chains : QList<QString>{}};
    Answers answers;
    answers.insert(key, answer);
    // For key "Auto" and chains ["HK 1", "Auto"], "Auto" keeps both chains and "HK 1" gets the
    // same address with chains ["HK 1"]. Without an address only the key's own entry is returned.
    if (info && !answer.chains.isEmpty() && answer.chains.first() != key) {
        const QString finalProxy = answer.chains.first();
        answer.chains = {finalProxy};
        answers.insert(finalProxy, answer);
    }
    co_return answers;
}

const cells::NotifierProvider<OutboundIpProbe> outboundIpProbeProvider{"outboundIpProbeProvider",
                                                                       cells::Lifetime::keepAlive};
const cells::Provider<OutboundIpUrls> outboundIpUrlsProvider{
    "outboundIpUrlsProvider", [](cells::Ref &ref) { return ref.watch(lookupEndpointsProvider).outboundIpUrls; }};
