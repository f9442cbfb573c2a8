/*
 * Words the question asked before custom proxies are deleted, and carries out the deletion. Ids
 * are turned into proxy names, names into the profiles that use them, and both into one message;
 * if either step finds nothing, the caller's default text is the answer. Asking and deleting are
 * separate calls, and deleteProxies does not check for users itself.
 */
#include "app/providers/action/custom_proxies_action.h"

#include "app/foundation/text/message_lookup.h"
#include "app/models/profile.h"
#include "app/providers/action/profiles_action.h"
#include "app/providers/custom_proxies.h"

#include <QSet>
#include <QStringList>

const cells::Provider<std::shared_ptr<CustomProxiesAction>> customProxiesActionProvider{
    "customProxiesActionProvider",
    [](cells::Ref &ref) { return std::make_shared<CustomProxiesAction>(ref.container()); },
    cells::Lifetime::keepAlive};

QCoro::Task<QString> CustomProxiesAction::deleteMessage(QList<qint64> ids, QString defaultText)
{
    const QList<CustomProxy> proxies = co_await _container.future(customProxiesProvider);
    QStringList names;
    for (const CustomProxy &proxy : proxies) {
        if (ids.contains(proxy.id) && !names.contains(proxy.name()))
            names.append(proxy.name());
    }
    // Empty when no stored proxy has one of the ids; two proxies sharing a name add it once.
    if (names.isEmpty())
        co_return defaultText;
    const std::shared_ptr<ProfilesAction> profiles = _container.read(profilesActionProvider);
    const QList<Profile> users = co_await profiles->proxyUsers(QSet<QString>(names.cbegin(), names.cend()));
    if (users.isEmpty())
        co_return defaultText;
    QStringList labels;
    for (const Profile &profile : users)
        labels.append(profile.label);
    // Proxies a and b used by the profile Home give the arguments "a, b" and "Home", in that
    // order.
    co_return lookupMessage(QStringLiteral("providerInUse"),
                            {names.join(QStringLiteral(", ")), labels.join(QStringLiteral(", "))});
}

void CustomProxiesAction::deleteProxies(const QList<qint64> &ids)
{
    _container.notifier(customProxiesProvider).delAll(ids);
}
