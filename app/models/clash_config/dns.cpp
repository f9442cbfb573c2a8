/*
 * Turns the DNS section and its fallback filter into JSON and back, and supplies the default lists
 * a new section starts with. Stored data can be read through the plain record reader or through
 * the salvaging decoder.
 */
#include "app/models/clash_config/dns.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(FallbackFilter);
REC_INSTANTIATE(Dns);

REC_JSON_WRITERS(FallbackFilter)

FallbackFilter FallbackFilter::fromJson(const Json &json)
{
    return rec::readJson<FallbackFilter>(json);
}

const QList<QString> &defaultDnsDefaultNameserver()
{
    // A local static is built on the first call, so it is ready even when a Dns value is made
    // during the start-up of another source file.
    static const QList<QString> servers{QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8"), QStringLiteral("9.9.9.9"),
                                        QStringLiteral("208.67.222.222")};
    return servers;
}

const QList<QString> &defaultDnsNameserver()
{
    static const QList<QString> servers{QStringLiteral("https://dns.google/dns-query"),
                                        QStringLiteral("tls://1.1.1.1:853")};
    return servers;
}

const QList<QString> &defaultDnsFakeIpFilter()
{
    static const QList<QString> hosts{QStringLiteral("*.lan"), QStringLiteral("*.local"),
                                      QStringLiteral("localhost.localdomain")};
    return hosts;
}

REC_JSON_WRITERS(Dns)

Dns Dns::fromJson(const Json &json)
{
    return rec::readJson<Dns>(json);
}

Dns Dns::safeDnsFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<Dns>(QStringLiteral("dns config"), json);
}
