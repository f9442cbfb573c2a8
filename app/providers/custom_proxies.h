#pragma once

// The custom proxies, shared by every custom profile, in key order. A new
// name is carried into every custom profile that refers to the proxy
// (group members and picks, rules, dialer links, DNS and NTP overrides,
// selections), except one that has a group of the old or the new name:
// there the name is the group's. All in one transaction with the proxy.
//
// No name check here: the editor checks a name against the other proxies
// and the group names before it puts a proxy.

#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/stored_lists.h"

class CustomProxies : public StoredCell<QList<CustomProxy>>
{
public:
    QCoro::Task<QList<CustomProxy>> build(cells::Ref &ref) override;

    // Replaces the proxy with its id in place, else appends it keyed after
    // the last key.
    void put(const CustomProxy &proxy);
    // Appends the proxies in their order, keyed after the last key; one batch.
    void putAll(const QList<CustomProxy> &proxies);
    // The list becomes the proxies, keyed "a0", "a1", ...; the others are
    // deleted, with their dialer links in every profile.
    void setAll(const QList<CustomProxy> &proxies);
    // Their dialer links go with them.
    void delAll(const QList<qint64> &ids);
    // Moves one proxy and writes its row with the new key.
    void order(qsizetype oldIndex, qsizetype newIndex);
};

extern const cells::AsyncNotifierProvider<CustomProxies> customProxiesProvider;
