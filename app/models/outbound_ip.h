#pragma once

// The address under which the computer reaches the internet through the
// core, as public lookup services report it, and how trustworthy an address
// looks to IP-reputation services. In-memory records only.

#include "app/enum/ui_enums.h"
#include "app/foundation/records/record.h"

#include <optional>

struct IpInfo : Record<IpInfo>
{
    QString ip;
    QString countryCode;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&IpInfo::ip, "ip"), field(&IpInfo::countryCode, "countryCode")};
    }
    static constexpr std::string_view typeName = "IpInfo";

    // One reader per kind of lookup answer, given the answer decoded as JSON.
    // Both texts are taken unchanged; an answer without them as texts raises
    // FormatException("invalid json").
    [[nodiscard]] static IpInfo fromIdentMeJson(const Json &json);
    [[nodiscard]] static IpInfo fromIpQueryJson(const Json &json);
    [[nodiscard]] static IpInfo fromCountryIsJson(const Json &json);
    [[nodiscard]] static IpInfo fromIpInfoIoJson(const Json &json);
    [[nodiscard]] static IpInfo fromGeoJsJson(const Json &json);
    [[nodiscard]] static IpInfo fromIpWhoIsJson(const Json &json);
    [[nodiscard]] static IpInfo fromIpSbJson(const Json &json);
    [[nodiscard]] static IpInfo fromIpAPIJson(const Json &json);
    // The "key=value" lines of a trace answer: the last "ip" and "loc" lines;
    // without both, FormatException("invalid trace").
    [[nodiscard]] static IpInfo fromCloudflareTrace(const QString &text);
};
REC_EXTERN(IpInfo);

struct IpQuality : Record<IpQuality>
{
    QString ip;
    IpQualitySource source = IpQualitySource::identMe;
    IpType type = IpType::residential;
    // Never empty when present.
    std::optional<QString> organization;
    std::optional<qint64> asn;
    bool isProxy = false;
    bool isVpn = false;
    bool isTor = false;
    bool isAbuser = false;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&IpQuality::ip, "ip"),
            field(&IpQuality::source, "source"),
            field(&IpQuality::type, "type"),
            field(&IpQuality::organization, "organization"),
            field(&IpQuality::asn, "asn"),
            field(&IpQuality::isProxy, "isProxy"),
            field(&IpQuality::isVpn, "isVpn"),
            field(&IpQuality::isTor, "isTor"),
            field(&IpQuality::isAbuser, "isAbuser"),
        };
    }
    static constexpr std::string_view typeName = "IpQuality";

    // Tor exits and abusers are risky; otherwise the network type decides:
    // hosting is normal, residential, business and mobile are good. The proxy
    // and VPN flags are shown beside the level, not folded into it.
    [[nodiscard]] IpQualityLevel level() const;
};
REC_EXTERN(IpQuality);
