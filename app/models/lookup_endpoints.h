#pragma once

// The addresses of the outside services behind the outbound-IP and
// IP-reputation cards and the update check, kept in the settings document
// (and so in backups). Only the hosts and URLs are settings: what is asked
// of each service, and how its answer is read, is fixed by the code that
// asks.

#include "app/foundation/records/record.h"

#include <optional>

// The origin (scheme, host, optional port) of each IP-reputation service.
struct IpQualityHosts : Record<IpQualityHosts>
{
    QString identMe = QStringLiteral("https://ident.me");
    QString ipApiCom = QStringLiteral("http://ip-api.com");
    QString ipQuery = QStringLiteral("https://api.ipquery.io");
    QString ipLocate = QStringLiteral("https://iplocate.io");
    QString proxyCheck = QStringLiteral("https://proxycheck.io");
    QString ipApiIs = QStringLiteral("https://api.ipapi.is");

    static auto fields()
    {
        using namespace rec;
        using H = IpQualityHosts;
        return rec::FieldList{
            field(&H::identMe, "identMe"),   field(&H::ipApiCom, "ipApiCom"),     field(&H::ipQuery, "ipQuery"),
            field(&H::ipLocate, "ipLocate"), field(&H::proxyCheck, "proxyCheck"), field(&H::ipApiIs, "ipApiIs"),
        };
    }
    static constexpr std::string_view typeName = "IpQualityHosts";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Absent keys keep their defaults.
    [[nodiscard]] static IpQualityHosts fromJson(const Json &json);
};
REC_EXTERN(IpQualityHosts);

// The full URL of each public IP-lookup service, one per kind of answer, in
// the order the core asks them.
struct OutboundIpUrls : Record<OutboundIpUrls>
{
    // Plain "key=value" lines.
    QString cdnTrace = QStringLiteral("https://www.cloudflare.com/cdn-cgi/trace");
    QString ipSb = QStringLiteral("https://api.ip.sb/geoip");
    QString ipInfoIo = QStringLiteral("https://ipinfo.io/json");
    QString ipWhoIs = QStringLiteral("https://ipwho.is/");
    QString ipApi = QStringLiteral("http://ip-api.com/json");
    QString geoJs = QStringLiteral("https://get.geojs.io/v1/ip/geo.json");
    QString countryIs = QStringLiteral("https://api.country.is/");
    QString ipQuery = QStringLiteral("https://api.ipquery.io/?format=json");
    QString identMe = QStringLiteral("https://ident.me/json");

    static auto fields()
    {
        using namespace rec;
        using U = OutboundIpUrls;
        return rec::FieldList{
            field(&U::cdnTrace, "cdnTrace"), field(&U::ipSb, "ipSb"),       field(&U::ipInfoIo, "ipInfoIo"),
            field(&U::ipWhoIs, "ipWhoIs"),   field(&U::ipApi, "ipApi"),     field(&U::geoJs, "geoJs"),
            field(&U::countryIs, "countryIs"), field(&U::ipQuery, "ipQuery"), field(&U::identMe, "identMe"),
        };
    }
    static constexpr std::string_view typeName = "OutboundIpUrls";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Absent keys keep their defaults.
    [[nodiscard]] static OutboundIpUrls fromJson(const Json &json);
};
REC_EXTERN(OutboundIpUrls);

// Where the maker's account portal lives. All empty by default: while
// `apiBase` is empty (or refused, see `accountPortalBase`) the portal is
// "not set up" and nothing is ever sent to it.
struct AccountPortalEndpoints : Record<AccountPortalEndpoints>
{
    // The service's base URL; the client's API lies under "api/client/v1/".
    QString apiBase;
    // The web site behind the default links; empty: the origin of `apiBase`.
    QString site;
    // The support chat channel; empty: no support link.
    QString support;

    static auto fields()
    {
        using namespace rec;
        using A = AccountPortalEndpoints;
        return rec::FieldList{field(&A::apiBase, "apiBase"), field(&A::site, "site"), field(&A::support, "support")};
    }
    static constexpr std::string_view typeName = "AccountPortalEndpoints";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Absent keys read as empty.
    [[nodiscard]] static AccountPortalEndpoints fromJson(const Json &json);

    // The web site without surrounding spaces and trailing slashes: `site`
    // when set, else the origin (scheme, host, port) of `apiBase`.
    [[nodiscard]] QString siteOrigin() const;
};
REC_EXTERN(AccountPortalEndpoints);

// Why an account service address is refused.
enum class PortalAddressFault {
    // Not a web address with a host, or one with a user name, a query or a
    // fragment.
    notAnAddress,
    // Neither https nor plain http to a loopback name.
    insecure,
};

// Checks a non-empty service address as `accountPortalBase` takes it; none
// when it is taken.
[[nodiscard]] std::optional<PortalAddressFault> checkAccountPortalAddress(const QString &address);
// Whether a link beside the address (the site, the support channel) is
// empty or an http or https address with a host, as links are opened.
[[nodiscard]] bool isAccountPortalLink(const QString &link);

// The portal's API root: `apiBase` with "api/client/v1/" added (one slash
// between), or none when `apiBase` is empty or not a secure address. Only
// https with a host is taken, and plain http to the loopback names
// (127.0.0.1, ::1, localhost), so a password or token never travels in the
// clear.
[[nodiscard]] std::optional<QString> accountPortalBase(const AccountPortalEndpoints &endpoints);

// Whether `apiBase` is set but refused by `accountPortalBase` (the caller
// logs that once).
[[nodiscard]] bool accountPortalBaseRefused(const AccountPortalEndpoints &endpoints);

// Where the account service in use comes from.
enum class AccountPortalSource {
    none,
    // The build's (`builtAccountPortal`).
    build,
    // The settings document's: set in the window, by hand or by a restore.
    user,
};

struct AccountPortalInUse
{
    AccountPortalEndpoints endpoints;
    AccountPortalSource source = AccountPortalSource::none;

    friend bool operator==(const AccountPortalInUse &, const AccountPortalInUse &) = default;
};

// The service in use: the settings document's address with its site and
// support link when one is set and taken (see `accountPortalBase`), else
// the build's, else none. The document holds only what the user set, so a
// new build's address reaches every installation that did not choose its
// own, and a refused address in it never bypasses the build's.
[[nodiscard]] AccountPortalInUse accountPortalInUse(const AccountPortalEndpoints &user,
                                                    const AccountPortalEndpoints &built);

// The service built in by the CMake options LARKMOOR_ACCOUNT_PORTAL,
// LARKMOOR_ACCOUNT_PORTAL_SITE and LARKMOOR_ACCOUNT_PORTAL_SUPPORT; all
// empty when none was given.
[[nodiscard]] AccountPortalEndpoints builtAccountPortal();

// The product's own addresses shown on the about page. All empty by
// default, like the release host: an address nobody has set is never shown.
struct ProductLinks : Record<ProductLinks>
{
    QString website;
    // The repository of the project the product is derived from.
    QString sourceProject;
    // The repository of the project's build of the proxy core.
    QString coreProject;
    // The product's chat channel.
    QString channel;

    static auto fields()
    {
        using namespace rec;
        using L = ProductLinks;
        return rec::FieldList{field(&L::website, "website"), field(&L::sourceProject, "sourceProject"),
                              field(&L::coreProject, "coreProject"), field(&L::channel, "channel")};
    }
    static constexpr std::string_view typeName = "ProductLinks";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Absent keys read as empty.
    [[nodiscard]] static ProductLinks fromJson(const Json &json);
};
REC_EXTERN(ProductLinks);

struct LookupEndpoints : Record<LookupEndpoints>
{
    IpQualityHosts ipQualityHosts;
    OutboundIpUrls outboundIpUrls;
    // The origin that serves the release manifest at "/app-latest.json".
    // None by default: the project owns no such host yet, and a name that
    // anyone could register is never asked. Without one the update check
    // is skipped.
    QString releaseHost;
    AccountPortalEndpoints accountPortal;
    ProductLinks productLinks;

    static auto fields()
    {
        using namespace rec;
        using E = LookupEndpoints;
        return rec::FieldList{
            field(&E::ipQualityHosts, "ipQualityHosts"),
            field(&E::outboundIpUrls, "outboundIpUrls"),
            field(&E::releaseHost, "releaseHost"),
            field(&E::accountPortal, "accountPortal"),
            field(&E::productLinks, "productLinks"),
        };
    }
    static constexpr std::string_view typeName = "LookupEndpoints";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Absent keys keep their defaults, so a document from before these
    // settings reads as today's addresses and no release host.
    [[nodiscard]] static LookupEndpoints fromJson(const Json &json);

    // `releaseHost` without surrounding spaces and trailing slashes; empty
    // when none is set.
    [[nodiscard]] QString releaseOrigin() const;
};
REC_EXTERN(LookupEndpoints);
