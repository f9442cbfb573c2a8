#pragma once

// Makers of groups, custom proxies and profile data for the loop and
// validation tests.

#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/custom_proxy.h"

#include <nlohmann/json.hpp>

#include <QStringList>

namespace customtest {

inline ProxyGroup groupNamed(qint64 id, const QString &name, const QStringList &members = {})
{
    return ProxyGroup{.id = id, .name = name, .proxies = QList<QString>(members)};
}

inline CustomProxy customProxy(qint64 id, const QString &name, Json extra = Json::object())
{
    Json definition = Json::object();
    if (!name.isNull())
        definition["name"] = name.toStdString();
    definition["type"] = "socks5";
    definition["server"] = "127.0.0.1";
    definition["port"] = 1080;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        definition[it.key()] = it.value();
    return CustomProxy{.id = id, .definition = JsonMap(std::move(definition))};
}

// Proxy name to dialer name, from "proxy>dialer" pairs.
inline OrderedMap<QString, QString> dialersOf(const QStringList &links)
{
    OrderedMap<QString, QString> out;
    for (const QString &link : links)
        out.insert(link.section(u'>', 0, 0), link.section(u'>', 1));
    return out;
}

// The data of a profile with these groups and custom proxies; `links` are
// "proxy>dialer" pairs by proxy name; "hk" is the one proxy provider, "ads"
// the one rule provider.
inline CustomProfileData profileData(const QList<ProxyGroup> &groups, const QList<CustomProxy> &proxies,
                                     const QStringList &links = {})
{
    QHash<qint64, QString> dialers;
    for (const QString &link : links) {
        for (const CustomProxy &proxy : proxies) {
            if (proxy.name() == link.section(u'>', 0, 0))
                dialers.insert(proxy.id, link.section(u'>', 1));
        }
    }
    return CustomProfileData::build(groups, {QStringLiteral("hk")}, {QStringLiteral("ads")}, proxies, dialers);
}

inline QStringList namesIn(const OrderedSet<QString> &set)
{
    return QStringList(set.items());
}

} // namespace customtest
