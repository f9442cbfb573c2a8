#pragma once

// The outbound address of the default route and of single proxies, measured
// through the core. The empty key stands for the default route of the
// application's traffic; any other key names a proxy or group whose own
// exit address is wanted.

#include "app/models/lookup_endpoints.h"
#include "app/models/outbound_ip.h"
#include "app/providers/routed_probe.h"

class OutboundIpProbe : public RoutedProbe<QString, IpInfo>
{
protected:
    // Through "DIRECT" for the default route while the proxy is stopped, else
    // through the key. An address found through a final proxy other than the
    // key also fills that proxy's entry, so a later watcher of it needs no
    // probe of its own.
    QCoro::Task<Answers> probe(QString key, RouteState route) override;
    [[nodiscard]] bool isSuccess(const std::optional<IpInfo> &value) const override { return value.has_value(); }
};

// Kept alive for the run.
extern const cells::NotifierProvider<OutboundIpProbe> outboundIpProbeProvider;
// The lookup services the core asks: those of the settings document.
extern const cells::Provider<OutboundIpUrls> outboundIpUrlsProvider;
