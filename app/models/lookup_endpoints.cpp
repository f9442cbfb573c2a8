/*
 * Reads the stored service addresses and settles which account portal may be used.
 * `accountPortalBase` is the gate: it runs `apiBase` through `checkAccountPortalAddress` and adds
 * the API path only when no fault comes back. `accountPortalInUse` puts the user's address to that
 * gate before turning to the built-in one.
 */
#include "app/models/lookup_endpoints.h"

#include "app/foundation/records/record_json.h"

#include <QUrl>

REC_INSTANTIATE(IpQualityHosts);
REC_INSTANTIATE(OutboundIpUrls);
REC_INSTANTIATE(AccountPortalEndpoints);
REC_INSTANTIATE(ProductLinks);
REC_INSTANTIATE(LookupEndpoints);

REC_JSON_WRITERS(IpQualityHosts)
REC_JSON_WRITERS(OutboundIpUrls)
REC_JSON_WRITERS(AccountPortalEndpoints)
REC_JSON_WRITERS(ProductLinks)
REC_JSON_WRITERS(LookupEndpoints)

IpQualityHosts IpQualityHosts::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<IpQualityHosts>(json);
}

OutboundIpUrls OutboundIpUrls::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<OutboundIpUrls>(json);
}

ProductLinks ProductLinks::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<ProductLinks>(json);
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

AccountPortalEndpoints AccountPortalEndpoints::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<AccountPortalEndpoints>(json);
}

namespace {

QString withoutTrailingSlashes(QString text)
{
    // Spaces go first, since a space after the last slash would hide it from the loop: "host// "
    // ends as "host".
    text = text.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

bool isLoopbackHost(const QString &host)
{
    const QString h = host.toLower();
    // `QUrl::host()` gives an IPv6 address without brackets, so "::1" is the form to compare with.
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") || h == QLatin1String("localhost");
}

} // namespace

QString AccountPortalEndpoints::siteOrigin() const
{
    const QString own = withoutTrailingSlashes(site);
    if (!own.isEmpty())
        return own;
    const QUrl base(apiBase.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty())
        return {};
    // Scheme, host and port remain; dropping the user info keeps a name or password in `apiBase`
    // out of the links.
    return withoutTrailingSlashes(base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                                QUrl::RemoveUserInfo)
                                      .toString());
}

std::optional<PortalAddressFault> checkAccountPortalAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // A query or fragment is refused because the API path is appended to the text and would land
    // inside it.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return PortalAddressFault::notAnAddress;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    const bool localPlain = scheme == QLatin1String("http") && isLoopbackHost(url.host());
    // Plain http to another host is `insecure`, while a scheme such as ftp is `notAnAddress`.
    if (!secure && !localPlain)
        return scheme == QLatin1String("http") ? PortalAddressFault::insecure : PortalAddressFault::notAnAddress;
    return std::nullopt;
}

bool isAccountPortalLink(const QString &link)
{
    const QString text = link.trimmed();
    if (text.isEmpty())
        return true;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

std::optional<QString> accountPortalBase(const AccountPortalEndpoints &endpoints)
{
    const QString text = endpoints.apiBase.trimmed();
    // A returned fault counts as true here, so any fault means no base.
    if (text.isEmpty() || checkAccountPortalAddress(text))
        return std::nullopt;
    // Trailing slashes are cut because the added path starts with one: "host/base/" gives
    // "host/base/api/client/v1/".
    return withoutTrailingSlashes(text) + QStringLiteral("/api/client/v1/");
}

bool accountPortalBaseRefused(const AccountPortalEndpoints &endpoints)
{
    return !endpoints.apiBase.trimmed().isEmpty() && !accountPortalBase(endpoints).has_value();
}

AccountPortalInUse accountPortalInUse(const AccountPortalEndpoints &user, const AccountPortalEndpoints &built)
{
    // The user's record is taken whole, so its empty site or support is not filled from the
    // build's.
    if (accountPortalBase(user))
        return {user, AccountPortalSource::user};
    if (!built.apiBase.trimmed().isEmpty())
        return {built, AccountPortalSource::build};
    return {};
}
