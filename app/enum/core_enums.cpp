/*
 * Translates between the core's words and the enumerations. Parsing accepts several spellings and
 * throws EnumParseError for the rest, while the way back goes through the enum tables and yields
 * one spelling per value.
 */
#include "app/enum/core_enums.h"

GroupType parseGroupType(QStringView text)
{
    // Only the comparison uses lower case; the error reports the text as it was given.
    const QString word = text.toString().toLower();
    if (word == QLatin1String("url-test") || word == QLatin1String("urltest"))
        return GroupType::URLTest;
    if (word == QLatin1String("select") || word == QLatin1String("selector"))
        return GroupType::Selector;
    if (word == QLatin1String("fallback"))
        return GroupType::Fallback;
    if (word == QLatin1String("load-balance") || word == QLatin1String("loadbalance"))
        return GroupType::LoadBalance;
    if (word == QLatin1String("relay"))
        return GroupType::Relay;
    throw EnumParseError(QStringLiteral("text"), QStringLiteral("Unsupported group type"), text.toString());
}

const QList<GroupType> &selectableGroupTypes()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QList<GroupType> values = [] {
        QList<GroupType> out;
        for (const GroupType type : enumValues<GroupType>()) {
            if (type != GroupType::Relay)
                out.append(type);
        }
        return out;
    }();
    return values;
}

const QStringList &groupTypeValueList()
{
    static const QStringList names = [] {
        QStringList out;
        for (const GroupType type : enumValues<GroupType>())
            out.append(enumName(type));
        return out;
    }();
    return names;
}

GeoResource geoResourceFromJson(QStringView text)
{
    if (text == u"mmdb")
        return GeoResource::MMDB;
    if (text == u"asn")
        return GeoResource::ASN;
    if (text == u"geo-ip" || text == u"geoip")
        return GeoResource::GEOIP;
    if (text == u"geo-site" || text == u"geosite")
        return GeoResource::GEOSITE;
    throw EnumParseError(QStringLiteral("value"), QStringLiteral("Invalid geo resource"), text.toString());
}

QString updatingKey(GeoResource resource)
{
    // Uses the value name as well, so the key ends in upper case and differs from the JSON text
    // "geoip".
    return QLatin1String("geo_resource_") + enumName(resource);
}

QString coreValue(GroupType value)
{
    return enumJson(value);
}

QString coreValue(LoadBalanceStrategy value)
{
    return enumJson(value);
}

QString coreValue(IpVersion value)
{
    return enumJson(value);
}

QString coreValue(ExternalControllerStatus value)
{
    return enumJson(value);
}

QString label(DnsQueryInitiator initiator)
{
    switch (initiator) {
    case DnsQueryInitiator::app:
        return lookupMessage(QStringLiteral("app"));
    case DnsQueryInitiator::rule:
        return lookupMessage(QStringLiteral("rule"));
    case DnsQueryInitiator::direct:
        return lookupMessage(QStringLiteral("direct"));
    case DnsQueryInitiator::proxy:
        // The message key is "proxies" although the value is named proxy, so the label cannot be
        // looked up by the value name.
        return lookupMessage(QStringLiteral("proxies"));
    case DnsQueryInitiator::other:
        return lookupMessage(QStringLiteral("other"));
    }
    // Reached only by a number outside the enumerators, for instance after a cast.
    return {};
}
