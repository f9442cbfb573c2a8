#pragma once

// What the dialer screen of a custom profile shows, read only: the custom
// proxies the profile's groups list, each with its dialer and the problems
// of that link, and the choices of one proxy's dialer sheet (only those
// that make no dial loop).

#include "app/providers/proxy_dialers.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct CustomProfileData;
struct CustomProfileIssues;
struct CustomProxy;

namespace cells {
class Ref;
} // namespace cells

namespace dialerproxies {

struct DialerRowContent
{
    qint64 id = 0;
    QString name;
    // None: the proxy dials directly.
    std::optional<QString> dialer;
    // The text of the link's problems; empty without any.
    QString issues;

    friend bool operator==(const DialerRowContent &, const DialerRowContent &) = default;
};

struct DialerProxiesContent
{
    // The custom proxies or the profile's data are not there yet.
    bool loading = true;
    QList<DialerRowContent> rows;

    friend bool operator==(const DialerProxiesContent &, const DialerProxiesContent &) = default;
};

struct DialerChoice
{
    // The dialer's name; "" clears the dialer.
    QString name;
    QString label;
    std::optional<QString> subtitle;

    friend bool operator==(const DialerChoice &, const DialerChoice &) = default;
};

struct DialerSection
{
    // None: the untitled section.
    std::optional<QString> title;
    QList<DialerChoice> choices;

    friend bool operator==(const DialerSection &, const DialerSection &) = default;
};

struct DialerSheetContent
{
    // "None", "Local proxies" and "Proxy group", in this order.
    QList<DialerSection> sections;
    // The current dialer, or "".
    QString selected;

    friend bool operator==(const DialerSheetContent &, const DialerSheetContent &) = default;
};

// The rows of the values given: the proxies, in their order, whose name a
// group of the profile lists; none while either list is absent.
[[nodiscard]] std::optional<QList<DialerRowContent>> dialerRows(const std::optional<QList<CustomProxy>> &proxies,
                                                                 const std::optional<CustomProfileData> &data,
                                                                 const DialerMap &dialers,
                                                                 const CustomProfileIssues &issues);

// The sheet of `proxy` over the values given; absent data offers "None"
// alone.
[[nodiscard]] DialerSheetContent dialerSheet(const CustomProxy &proxy, const QList<CustomProxy> &proxies,
                                             const std::optional<CustomProfileData> &data, const DialerMap &dialers);

[[nodiscard]] DialerProxiesContent dialerProxiesContent(cells::Ref &ref, qint64 profileId);
// One row, followed by the row's own part; none once the proxy is gone.
[[nodiscard]] std::optional<DialerRowContent> dialerRowContent(cells::Ref &ref, qint64 profileId, qint64 proxyId);
// The sheet of the proxy with this id, followed while the sheet is open.
[[nodiscard]] DialerSheetContent dialerSheetContent(cells::Ref &ref, qint64 profileId, qint64 proxyId);

} // namespace dialerproxies
