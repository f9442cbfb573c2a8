#include "app/models/lookup_endpoints.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(IpQualityHosts);
REC_INSTANTIATE(OutboundIpUrls);
REC_INSTANTIATE(LookupEndpoints);

REC_JSON_WRITERS(IpQualityHosts)
REC_JSON_WRITERS(OutboundIpUrls)
REC_JSON_WRITERS(LookupEndpoints)

IpQualityHosts IpQualityHosts::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<IpQualityHosts>(json);
}

OutboundIpUrls OutboundIpUrls::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<OutboundIpUrls>(json);
}

LookupEndpoints LookupEndpoints::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<LookupEndpoints>(json);
}

QString LookupEndpoints::releaseOrigin() const
{
    QString origin = releaseHost.trimmed();
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}
