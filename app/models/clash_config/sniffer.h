#pragma once

// The "sniffer" section of the core's configuration and one protocol entry of
// its "sniff" map.

#include "app/foundation/records/record.h"

// Each port is one port or a range ("443", "8080-8880"), kept as text. The
// empty entry (no ports, no destination override) stands for a protocol
// without an entry.
struct SnifferConfig : Record<SnifferConfig>
{
    QList<QString> ports;
    std::optional<bool> overrideDest;

    static QList<QString> portsFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&SnifferConfig::ports, "ports").readWith(&SnifferConfig::portsFromJson),
            field(&SnifferConfig::overrideDest, "overrideDest", "override-destination").omitIfAbsent(),
        };
    }
    static constexpr std::string_view typeName = "SnifferConfig";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static SnifferConfig fromJson(const Json &json);
};
REC_EXTERN(SnifferConfig);

// The keys of `sniff` are protocol names, taken over as read ("HTTP", "TLS",
// "QUIC" are the ones the application offers).
struct Sniffer : Record<Sniffer>
{
    bool enable = false;
    bool overrideDest = true;
    bool forceDnsMapping = true;
    bool parsePureIp = true;
    QList<QString> forceDomain;
    QList<QString> skipDomain;
    QList<QString> skipSrcAddress;
    QList<QString> skipDstAddress;
    OrderedMap<QString, SnifferConfig> sniff;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Sniffer::enable, "enable"),
            field(&Sniffer::overrideDest, "overrideDest", "override-destination"),
            field(&Sniffer::forceDnsMapping, "forceDnsMapping", "force-dns-mapping"),
            field(&Sniffer::parsePureIp, "parsePureIp", "parse-pure-ip"),
            field(&Sniffer::forceDomain, "forceDomain", "force-domain"),
            field(&Sniffer::skipDomain, "skipDomain", "skip-domain"),
            field(&Sniffer::skipSrcAddress, "skipSrcAddress", "skip-src-address"),
            field(&Sniffer::skipDstAddress, "skipDstAddress", "skip-dst-address"),
            field(&Sniffer::sniff, "sniff"),
        };
    }
    static constexpr std::string_view typeName = "Sniffer";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Sniffer fromJson(const Json &json);
    // Salvages damaged entries ("sniffer config"); null gives the default section.
    [[nodiscard]] static Sniffer safeSnifferFromJson(const Json &json);
};
REC_EXTERN(Sniffer);
