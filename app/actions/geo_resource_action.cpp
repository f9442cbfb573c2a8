/*
 * Asks the core to update a geodata file and follows that update through the core's events. Two
 * maps carry the state between calls: `_tokens` holds the marker of each running update, and
 * `_announce` the requests still waiting for their end event. A request fills both before it
 * awaits the core, `handleCoreUpdate` empties them when the update ends, and `watch` drops entries
 * that the core status or the updating set has made stale.
 */
#include "app/actions/geo_resource_action.h"

#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/settings_cells.h"

#include <QUrl>

#include <exception>

const cells::Provider<std::shared_ptr<GeoResourceAction>> geoResourceActionProvider{
    "geoResourceActionProvider",
    [](cells::Ref &ref) {
        auto action = std::make_shared<GeoResourceAction>(ref.container());
        action->watch(ref);
        return action;
    },
    cells::Lifetime::keepAlive};

// The base class is initialised first, so its text is built from `message` and `value` before the
// members move them away.
InvalidArgumentError::InvalidArgumentError(QString name, QString message, QString value)
    : std::invalid_argument((message + QStringLiteral(": ") + value).toStdString())
    , _name(std::move(name))
    , _message(std::move(message))
    , _value(std::move(value))
{
}

void GeoResourceAction::watch(cells::Ref &ref)
{
    ref.listen(coreStatusProvider, [this](CoreStatus status) {
        if (status == CoreStatus::connected)
            return;
        _announce.clear();
        _tokens.clear();
    });
    ref.listen(updatingKeysProvider, [this](const QSet<QString> &keys) {
        // `erase` answers the following entry, so the iterator advances only when the entry stays.
        for (auto it = _tokens.begin(); it != _tokens.end();) {
            if (keys.contains(updatingKey(it.key())))
                ++it;
            else
                it = _tokens.erase(it);
        }
    });
}

void GeoResourceAction::_mark(GeoResource resource)
{
    // One marker per resource: a start event that follows a request finds the token already held
    // and adds no second marker.
    if (_tokens.contains(resource))
        return;
    const qint64 token = _container.notifier(updatingKeysProvider).start(updatingKey(resource), UpdatingScope::core);
    _tokens.insert(resource, token);
}

void GeoResourceAction::_unmark(GeoResource resource)
{
    const auto it = _tokens.find(resource);
    if (it == _tokens.end())
        return;
    const qint64 token = it.value();
    // The token is let go before the stop, so a listener that reacts to the changed set finds no
    // entry left for this resource.
    _tokens.erase(it);
    _container.notifier(updatingKeysProvider).stop(updatingKey(resource), token);
}

QCoro::Task<> GeoResourceAction::updateGeoResource(GeoResource resource, UpdateGeoResourceOptions options)
{
    // What stood before this request is remembered, so that a refusal restores it instead of
    // ending an earlier update. If a first request waits with true and a second one with false is
    // refused, true is put back and the marker stays.
    const bool held = _tokens.contains(resource);
    const std::optional<bool> announced =
        _announce.contains(resource) ? std::optional<bool>(_announce.value(resource)) : std::nullopt;
    _announce.insert(resource, options.announceSuccess);
    if (!held)
        _mark(resource);

    std::exception_ptr failure;
    try {
        CoreController *core = _container.read(coreHandlerProvider);
        const QString name = enumName(resource);
        const QString answer = co_await core->updateGeoData(name);
        // The core reports a refusal as text; an empty answer means that it accepted.
        if (!answer.isEmpty())
            throw MessageException(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (announced)
        _announce.insert(resource, *announced);
    else
        _announce.remove(resource);
    if (!held)
        _unmark(resource);
    std::rethrow_exception(failure);
}

void GeoResourceAction::handleCoreUpdate(const QString &type, bool updating, bool skipped,
                                         const std::optional<QString> &error)
{
    // Converted first, so that an unknown type raises before either map is touched.
    const GeoResource resource = geoResourceFromJson(type.toLower());
    const QString name = enumName(resource);
    // Only an update asked for here has an entry, so one the core started alone ends without a
    // message. `take` removes the entry, which keeps a repeated end event silent.
    if (!updating && _announce.contains(resource)) {
        const bool announce = _announce.take(resource);
        if (error && !error->isEmpty())
            dialogs().showNotifier(*error, MessageLevel::error);
        else if (announce)
            dialogs().showNotifier(
                lookupMessage(skipped ? QStringLiteral("geoSkipped") : QStringLiteral("geoUpdated"), {name}),
                MessageLevel::info);
    }
    if (updating)
        _mark(resource);
    else
        _unmark(resource);
}

void GeoResourceAction::updateGeoResourceUrl(GeoResource resource, const QString &newUrl)
{
    const QUrl url(newUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == u"http" || scheme == u"https" || scheme == u"ftp";
    if (!url.isValid() || !web || url.host().isEmpty())
        throw InvalidArgumentError(QStringLiteral("newUrl"), QStringLiteral("Not a valid URL"), newUrl);
    _container.notifier(patchClashConfigProvider).update([&](const PatchClashConfig &patch) {
        return patch.copyWith([&](PatchClashConfig &p) { p.geoXUrl.insert(resource, newUrl); });
    });
}
