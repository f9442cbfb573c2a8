/*
 * Writes the stored custom proxies through the notifier of customProxiesProvider, and has the core
 * turn them into share links and back. deleteMessage only words the question; the deletion itself
 * is a separate call. applyLinks takes edited text together with the snapshot and links it started
 * from, decodes and checks the new lines, asks about removals, and writes once at its end. A bad
 * line, a core failure or a refusal therefore leaves the stored list as it was.
 */
#include "app/actions/custom_proxies_action.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/models/profile.h"
#include "app/actions/profiles_action.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/share_link_edit.h"

#include <QHash>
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
    // An id no longer stored adds nothing, and a name shared by two proxies is listed once.
    for (const CustomProxy &proxy : proxies) {
        if (ids.contains(proxy.id) && !names.contains(proxy.name()))
            names.append(proxy.name());
    }
    if (names.isEmpty())
        co_return defaultText;
    // Held in a local, so the action lives until the wait is over.
    const std::shared_ptr<ProfilesAction> profiles = _container.read(profilesActionProvider);
    const QList<Profile> users = co_await profiles->proxyUsers(QSet<QString>(names.cbegin(), names.cend()));
    if (users.isEmpty())
        co_return defaultText;
    QStringList labels;
    for (const Profile &profile : users)
        labels.append(profile.label);
    // Proxies A and B used by the profile Home give the arguments "A, B" and "Home".
    co_return lookupMessage(QStringLiteral("providerInUse"),
                            {names.join(QStringLiteral(", ")), labels.join(QStringLiteral(", "))});
}

void CustomProxiesAction::deleteProxies(const QList<qint64> &ids)
{
    _container.notifier(customProxiesProvider).delAll(ids);
}

void CustomProxiesAction::reorder(qsizetype from, qsizetype to)
{
    _container.notifier(customProxiesProvider).order(from, to);
}

QCoro::Task<QStringList> CustomProxiesAction::exportLinks(QList<CustomProxy> proxies)
{
    if (proxies.isEmpty())
        co_return QStringList();
    QList<JsonMap> definitions;
    definitions.reserve(proxies.size());
    for (const CustomProxy &proxy : std::as_const(proxies))
        definitions.append(proxy.definition);
    CoreController *const core = _container.read(coreHandlerProvider);
    if (!core)
        throw MessageException(lookupMessage(QStringLiteral("shareLinksInvalid")));
    const QList<QString> links = co_await core->encodeShareLinks(std::move(definitions));
    // Links belong to proxies by position, so another count would leave the pairing unknown. Three
    // links for four proxies raise a message with 3 and 4.
    if (links.size() != proxies.size()) {
        throw MessageException(
            lookupMessage(QStringLiteral("shareLinksCountMismatch"), {qint64(links.size()), qint64(proxies.size())}));
    }
    co_return QStringList(links);
}

namespace {

QString lineIssue(int line, const QString &issue)
{
    return lookupMessage(QStringLiteral("lineIssueTip"), {line, issue});
}

} // namespace

QCoro::Task<bool> CustomProxiesAction::applyLinks(QString text, QList<CustomProxy> snapshot, QStringList links,
                                                  CustomProxiesReplaceConfirm confirm)
{
    const ShareLinkEdit edit = ShareLinkEdit::read(text, links, snapshot);
    const QList<ShareLinkLine> pending = edit.pending();
    const OrderedMap<qint64, QString> dropped = edit.droppedLinks();
    CoreController *const core = _container.read(coreHandlerProvider);

    DecodedLinks decoded;
    // Without pending lines nothing is decoded or validated, so an edit that adds no new link gets
    // through this step without a core.
    if (!pending.isEmpty()) {
        if (!core)
            throw MessageException(lineIssue(pending.first().line, lookupMessage(QStringLiteral("shareLinksInvalid"))));
        QList<QString> texts;
        for (const ShareLinkLine &line : pending)
            texts.append(line.link);
        const QList<QList<JsonMap>> answers = co_await core->decodeShareLinks(std::move(texts));
        // Every decoded map with its line, in line order, for the one check.
        QList<JsonMap> maps;
        QList<int> lineOfMap;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            const int line = pending.at(i).line;
            // An answer list shorter than the request counts as an undecoded line and fails the
            // same way.
            const QList<JsonMap> answer = i < answers.size() ? answers.at(i) : QList<JsonMap>();
            if (answer.isEmpty())
                throw MessageException(lineIssue(line, lookupMessage(QStringLiteral("shareLinksInvalid"))));
            decoded.insert(line, answer);
            for (const JsonMap &map : answer) {
                maps.append(map);
                lineOfMap.append(line);
            }
        }
        const QList<QString> verdicts = co_await core->validateProxies(maps);
        for (qsizetype i = 0; i < verdicts.size() && i < lineOfMap.size(); ++i) {
            // An empty verdict means accepted. The first one with text, in line order, ends the
            // apply.
            if (!verdicts.at(i).isEmpty())
                throw MessageException(lineIssue(lineOfMap.at(i), verdicts.at(i)));
        }
    }

    QHash<qint64, JsonMap> previous;
    // The links of dropped proxies are decoded as extra input for apply, by proxy id. A link that
    // does not give exactly one map is left out, and without a core the table stays empty; neither
    // stops the apply.
    if (!dropped.isEmpty() && core) {
        const QList<qint64> ids = dropped.keys();
        const QList<QList<JsonMap>> answers = co_await core->decodeShareLinks(QList<QString>(dropped.values()));
        for (qsizetype i = 0; i < ids.size() && i < answers.size(); ++i) {
            if (answers.at(i).size() == 1)
                previous.insert(ids.at(i), answers.at(i).first());
        }
    }

    QSet<QString> groupNames;
    try {
        groupNames = co_await _container.future(customGroupNamesProvider);
    } catch (...) {
        // Unknown group names clash with nothing.
    }
    const QList<CustomProxy> result = edit.apply(decoded, groupNames, previous);

    // Removed and added are told apart by id, not by name, so a proxy renamed under its old id is
    // neither.
    QSet<qint64> resultIds;
    for (const CustomProxy &proxy : result)
        resultIds.insert(proxy.id);
    QSet<qint64> snapshotIds;
    QStringList removed;
    for (const CustomProxy &proxy : std::as_const(snapshot)) {
        snapshotIds.insert(proxy.id);
        if (!resultIds.contains(proxy.id))
            removed.append(proxy.name());
    }
    // Additions alone are stored without a question; only a removal needs consent.
    if (!removed.isEmpty()) {
        QStringList added;
        for (const CustomProxy &proxy : result) {
            if (!snapshotIds.contains(proxy.id))
                added.append(proxy.name());
        }
        // With nobody to ask, a removal counts as refused.
        if (!confirm)
            co_return false;
        const bool accepted = co_await confirm(removed, added);
        if (!accepted)
            co_return false;
    }

    // The list may have grown while the editor was open (an import adds
    // proxies): those were never shown, so they stay, after the result.
    QList<CustomProxy> stored = result;
    const QList<CustomProxy> now = co_await _container.future(customProxiesProvider);
    for (const CustomProxy &proxy : now) {
        // With snapshot ids 1, 2, 3, a result of 1, 3, 7 and a list now holding 1, 2, 3, 9, proxy
        // 2 stays deleted, 9 is appended, and 1, 3, 7, 9 is stored.
        if (!snapshotIds.contains(proxy.id) && !resultIds.contains(proxy.id))
            stored.append(proxy);
    }
    _container.notifier(customProxiesProvider).setAll(stored);
    co_return true;
}
