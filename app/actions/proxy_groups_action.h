#pragma once

// The writes of a custom profile's list of proxy groups, as its section in
// the editor makes them: a move, a deletion, copies under numbered names
// below their sources, and the usage question a deletion asks first.

#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

struct ProxyGroup;

class ProxyGroupsAction
{
public:
    explicit ProxyGroupsAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ProxyGroupsAction() = default;
    ProxyGroupsAction(const ProxyGroupsAction &) = delete;
    ProxyGroupsAction &operator=(const ProxyGroupsAction &) = delete;

    // Indices of the list as shown; `newIndex` is the group's place afterwards.
    virtual void reorder(qint64 profileId, qsizetype oldIndex, qsizetype newIndex);
    // References to the deleted groups are left as they are.
    virtual void deleteGroups(qint64 profileId, const QSet<qint64> &ids);
    // A copy of each held group (duplicatedGroups), right below its source.
    virtual void duplicate(qint64 profileId, const QSet<qint64> &ids);
    // The names of those groups that the profile's rules, other groups,
    // dialer links, DNS or NTP still name, in the order of the group list.
    [[nodiscard]] virtual QCoro::Task<QStringList> groupsInUse(qint64 profileId, QSet<qint64> ids);

    // The profile's groups as held now; empty while they load.
    [[nodiscard]] QList<ProxyGroup> groupsOf(qint64 profileId) const;

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ProxyGroupsAction>> proxyGroupsActionProvider;
