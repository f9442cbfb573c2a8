/*
 * Pairs each lookup URL with the parser for its body and uses that table at both ends of a lookup.
 * Its keys go to the core as the list to ask, and the URL in the core's answer picks the parser
 * again. Both ends therefore need the same `urls`: an answer obtained with other URLs finds no
 * parser and reads as nothing.
 */
#include "app/core/probes/outbound_ip_probe.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/core/core_controller.h"
#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>

namespace {

// A JSON reader behind the decoding of the body as one JSON object.
IpInfoParser jsonParser(IpInfo (*read)(const Json &))
{
    return [read](const QString &body) {
        const Json json = parseBoundedJson(body.toUtf8());
        // An array or a bare number also parses as JSON, but the readers expect named fields.
        if (!json.is_object())
            throw FormatException(QStringLiteral("invalid json"));
        return read(json);
    };
}

} // namespace

OrderedMap<QString, IpInfoParser> ipInfoSources(const OutboundIpUrls &urls)
{
    // The insertion order matters, because lookupOutboundIp() sends the keys in this order.
    OrderedMap<QString, IpInfoParser> sources;
    sources.insert(urls.cdnTrace, &IpInfo::fromCloudflareTrace);
    sources.insert(urls.ipSb, jsonParser(&IpInfo::fromIpSbJson));
    sources.insert(urls.ipInfoIo, jsonParser(&IpInfo::fromIpInfoIoJson));
    sources.insert(urls.ipWhoIs, jsonParser(&IpInfo::fromIpWhoIsJson));
    sources.insert(urls.ipApi, jsonParser(&IpInfo::fromIpAPIJson));
    sources.insert(urls.geoJs, jsonParser(&IpInfo::fromGeoJsJson));
    sources.insert(urls.countryIs, jsonParser(&IpInfo::fromCountryIsJson));
    sources.insert(urls.ipQuery, jsonParser(&IpInfo::fromIpQueryJson));
    sources.insert(urls.identMe, jsonParser(&IpInfo::fromIdentMeJson));
    return sources;
}

QCoro::Task<std::optional<OutboundIpResult>> lookupOutboundIp(CoreController &controller, QString proxyName,
                                                              OutboundIpUrls urls)
{
    OutboundIpParams params;
    params.proxyName = std::move(proxyName);
    params.urls = ipInfoSources(urls).keys();
    params.timeout = 6000;
    const std::optional<OutboundIpResult> result = co_await controller.outboundIp(std::move(params));
    co_return result;
}

std::optional<IpInfo> parseOutboundIp(const std::optional<OutboundIpResult> &result, const OutboundIpUrls &urls)
{
    if (!result || result->error || result->body.isEmpty())
        return std::nullopt;
    const OrderedMap<QString, IpInfoParser> sources = ipInfoSources(urls);
    const IpInfoParser *parser = sources.find(result->url);
    if (!parser)
        return std::nullopt;
    try {
        return (*parser)(result->body);
    } catch (const FormatException &) {
        // Only unreadable bodies become an empty result here; other exception types reach the
        // caller.
        return std::nullopt;
    } catch (const nlohmann::json::type_error &) {
        // Raised when a field has another JSON type than the reader asks for, such as a number in
        // place of a string.
        return std::nullopt;
    }
}
