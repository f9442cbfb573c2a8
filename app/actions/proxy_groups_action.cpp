/*
 * Applies list edits to a profile's stored proxy groups and finds which of them are still in use.
 * The writes go to the notifier of proxyGroupsProvider for that profile. Duplication and the usage
 * question both start from groupsOf, so a list without a value counts as empty for them. The usage
 * search itself is done by ProfilesAction; only the order of its answer is settled here.
 */
#include "app/actions/proxy_groups_action.h"

#include "app/models/clash_config/proxy_group.h"
#include "app/actions/profiles_action.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/proxy_names.h"

const cells::Provider<std::shared_ptr<ProxyGroupsAction>> proxyGroupsActionProvider{
    "proxyGroupsActionProvider", [](cells::Ref &ref) { return std::make_shared<ProxyGroupsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void ProxyGroupsAction::reorder(qint64 profileId, qsizetype oldIndex, qsizetype newIndex)
{
    if (oldIndex != newIndex)
        _container.notifier(proxyGroupsProvider(profileId)).order(oldIndex, newIndex);
}

void ProxyGroupsAction::deleteGroups(qint64 profileId, const QSet<qint64> &ids)
{
    if (!ids.isEmpty())
        _container.notifier(proxyGroupsProvider(profileId)).delAll(QList<qint64>(ids.cbegin(), ids.cend()));
}

void ProxyGroupsAction::duplicate(qint64 profileId, const QSet<qint64> &ids)
{
    // Until the profile's data is loaded the proxy names stay empty, and the copies are made from
    // the group list alone.
    const std::optional<CustomProfileData> data = _container.read(customProfileDataProvider(profileId));
    QStringList proxyNames;
    if (data)
        proxyNames = QStringList(data->proxies.begin(), data->proxies.end());
    const QHash<qint64, ProxyGroup> copies = duplicatedGroups(groupsOf(profileId), ids, proxyNames);
    if (!copies.isEmpty())
        _container.notifier(proxyGroupsProvider(profileId)).insertAfterEach(copies);
}

QCoro::Task<QStringList> ProxyGroupsAction::groupsInUse(qint64 profileId, QSet<qint64> ids)
{
    // The container holds the profiles action; the answer is put in list
    // order so that the question reads the same every time.
    const std::shared_ptr<ProfilesAction> profiles = _container.read(profilesActionProvider);
    const QSet<QString> names = co_await profiles->groupsInUse(profileId, ids);
    QStringList ordered;
    for (const ProxyGroup &group : groupsOf(profileId)) {
        // The second test keeps a name held by two groups from appearing twice. For the list A, B,
        // C and the names {X, C, A}, the answer is A, C, X.
        if (names.contains(group.name) && !ordered.contains(group.name))
            ordered.append(group.name);
    }
    // Names of groups the list no longer holds come last, sorted.
    QStringList rest;
    for (const QString &name : names) {
        if (!ordered.contains(name))
            rest.append(name);
    }
    // QSet iterates in no fixed order, so without the sort these names could change places between
    // calls.
    rest.sort();
    co_return ordered + rest;
}

QList<ProxyGroup> ProxyGroupsAction::groupsOf(qint64 profileId) const
{
    const cells::AsyncValue<QList<ProxyGroup>> groups = _container.read(proxyGroupsProvider(profileId));
    return groups.valueOrNull() ? *groups.valueOrNull() : QList<ProxyGroup>();
}
