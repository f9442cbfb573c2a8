#pragma once

// The "sniffer" section of the core's configuration and one protocol entry of
// its "sniff" map.

#include "app/models/record_kit/record.h"

// Each port is one port or a range ("443", "8080-8880"), kept as text. The
// empty entry (no ports, no destination override) stands for a protocol
// without an entry.
struct SnifferConfig : Record<SnifferConfig>
{
    QList<QString> ports;
    std::optional<bool> overrideDest;

    static QList<QString> portsFromJson(const Json &object);

    static auto fields();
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

    static auto fields();
    static constexpr std::string_view typeName = "Sniffer";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Sniffer fromJson(const Json &json);
    // Salvages damaged entries ("sniffer config"); null gives the default section.
    [[nodiscard]] static Sniffer safeSnifferFromJson(const Json &json);
};
REC_EXTERN(Sniffer);
