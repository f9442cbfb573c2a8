#pragma once

// The outbound address as the outside world sees it through a route: the
// core asks public lookup services in turn and hands back the first body
// it got, which the parser registered for its URL reads.

#include "app/models/core_results.h"
#include "app/models/lookup_endpoints.h"
#include "app/models/outbound_ip.h"
#include "app/foundation/records/collections.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class CoreController;

// Reads one service's body; raises FormatException when it is not the
// expected answer.
using IpInfoParser = std::function<IpInfo(const QString &body)>;

// The nine lookup services by URL, in the order the core is to ask them:
// the trace endpoint (plain text), then the JSON services ipSb, ipInfoIo,
// ipWhoIs, ipApi, geoJs, countryIs, ipQuery and identMe.
[[nodiscard]] OrderedMap<QString, IpInfoParser> ipInfoSources(const OutboundIpUrls &urls = {});

// Asks the core through `proxyName` (passed unchanged), 6 s per service.
// Nothing when the core does not answer in time.
[[nodiscard]] QCoro::Task<std::optional<OutboundIpResult>> lookupOutboundIp(CoreController &controller,
                                                                            QString proxyName,
                                                                            OutboundIpUrls urls = {});

// Nothing for no result, a failed one, an empty body, a URL that is not
// exactly one of the sources', or a body its parser cannot read.
[[nodiscard]] std::optional<IpInfo> parseOutboundIp(const std::optional<OutboundIpResult> &result,
                                                    const OutboundIpUrls &urls = {});
