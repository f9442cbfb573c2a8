#pragma once

// The proxy groups of one custom profile, in key order, and the names of
// the stored groups of every profile. Renaming a group carries the new name
// into the profile's other groups, rules, dialer links and selections, in
// one transaction with the group (queued through the profile list, which
// stores the profile's new selections).

#include "app/models/clash_config/proxy_group.h"
#include "app/providers/profiles.h"
#include "app/providers/stored_lists.h"

#include <QSet>

class ProxyGroups : public StoredCell<QList<ProxyGroup>>
{
public:
    explicit ProxyGroups(qint64 profileId)
        : _profileId(profileId)
    {
    }

    QCoro::Task<QList<ProxyGroup>> build(cells::Ref &ref) override;

    // False, changing nothing, when another group of the profile has the
    // name. Otherwise replaces the group with its id in place, or appends
    // it keyed after the last key; a new name is carried into every
    // reference to the old one. A non-empty icon is recorded as used.
    [[nodiscard]] bool put(const ProxyGroup &group);
    // Replaces every group of the profile, keyed "a0", "a1", ...
    void setAll(const QList<ProxyGroup> &groups);
    // References to the deleted groups are left as they are.
    void delAll(const QList<qint64> &ids);
    // Moves one group and writes its row with the new key.
    void order(qsizetype oldIndex, qsizetype newIndex);
    // Each new group right after the held group whose id is its key; no
    // name check. One transaction.
    void insertAfterEach(const QHash<qint64, ProxyGroup> &groups);

    [[nodiscard]] qint64 profileId() const { return _profileId; }

private:
    qint64 _profileId;
};

namespace proxygroups {

// Carries the rename of a proxy or group (`group`) from `oldName` to
// `newName` into one profile's stored groups, rules and dialer links,
// through `tx`, and gives the rewrite of the profile's DNS and NTP
// overrides and selections. A proxy rename in a profile with a group of
// either name touches nothing there and gives none: the name is a group's.
[[nodiscard]] QCoro::Task<std::optional<Profiles::Rewrite>> _renameProxyIn(const SqlExecutor &tx, qint64 profileId,
                                                                          QString newName, QString oldName,
                                                                          bool group = false);

} // namespace proxygroups

extern const cells::NotifierProviderFamily<ProxyGroups, qint64> proxyGroupsProvider;
// The distinct names of the stored groups of all profiles.
extern const cells::StreamProvider<QSet<QString>> customGroupNamesProvider;
