#include "app/models/lookup_endpoints.h"

#include "app/models/record_kit/record_json.h"

auto IpQualityHosts::fields()
{
    using namespace rec;
    using H = IpQualityHosts;
    return std::tuple{
        field(&H::identMe, "identMe"),   field(&H::ipApiCom, "ipApiCom"),     field(&H::ipQuery, "ipQuery"),
        field(&H::ipLocate, "ipLocate"), field(&H::proxyCheck, "proxyCheck"), field(&H::ipApiIs, "ipApiIs"),
    };
}

auto OutboundIpUrls::fields()
{
    using namespace rec;
    using U = OutboundIpUrls;
    return std::tuple{
        field(&U::cdnTrace, "cdnTrace"), field(&U::ipSb, "ipSb"),       field(&U::ipInfoIo, "ipInfoIo"),
        field(&U::ipWhoIs, "ipWhoIs"),   field(&U::ipApi, "ipApi"),     field(&U::geoJs, "geoJs"),
        field(&U::countryIs, "countryIs"), field(&U::ipQuery, "ipQuery"), field(&U::identMe, "identMe"),
    };
}

auto LookupEndpoints::fields()
{
    using namespace rec;
    using E = LookupEndpoints;
    return std::tuple{
        field(&E::ipQualityHosts, "ipQualityHosts"),
        field(&E::outboundIpUrls, "outboundIpUrls"),
        field(&E::releaseHost, "releaseHost"),
    };
}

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
