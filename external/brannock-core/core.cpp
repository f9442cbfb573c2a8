/*
 * Wires the parts of the core together and keeps them in step with the current configuration. The
 * constructor builds the parts, and apply() pushes a configuration into them in a fixed order. The
 * outbounds are also rebuilt when the providers signal changed proxies. Both paths call
 * choicesMayHaveChanged(), which compares the groups' picks with the last known ones and pushes an
 * event while the route is watched.
 */
#include "external/brannock-core/core.h"

#include "external/brannock-core/connections.h"
#include "external/brannock-core/downloader.h"
#include "external/brannock-core/geodata.h"
#include "external/brannock-core/health_checks.h"
#include "external/brannock-core/listener.h"
#include "external/brannock-core/logger.h"
#include "external/brannock-core/providers.h"
#include "external/brannock-core/resolver.h"
#include "external/brannock-core/rpc.h"

#include <nlohmann/json.hpp>

namespace brannock {

Core::Core(FrameChannel &channel, const TestSwitches &switches, QObject *parent)
    : QObject(parent)
    , switches(switches)
    , _channel(channel)
    , _events(std::make_unique<EventSink>(channel))
    , _log(std::make_unique<Logger>(*_events))
{
    _resolver = new Resolver(*_events, *_log, this);
    _tracker = new ConnectionTracker(*_events, this);
    _listener = new Listener(*this, this);
    _downloader = new Downloader(this);
    _providers = new Providers(*this, this);
    _geoData = new GeoData(*this, this);
    _healthChecks = new HealthChecks(*this, this);
    // Before any configuration only the built-in outbounds exist.
    _outbounds.load(config, {}, {});
    connect(_providers, &Providers::proxiesChanged, this, [this] {
        rebuildOutbounds();
        _healthChecks->start();
    });
}

// Defined here, where EventSink and Logger are complete types, because the unique_ptr members need
// that to delete them.
Core::~Core() = default;

void Core::registerMethods(Dispatcher &dispatcher)
{
    registerSetupMethods(dispatcher, *this);
    registerFileMethods(dispatcher, *this);
    registerProxyMethods(dispatcher, *this);
    registerProbeMethods(dispatcher, *this);
    registerRuntimeMethods(dispatcher, *this);
    registerResourceMethods(dispatcher, *this);
}

RuleSetLookup Core::ruleSetLookup() const
{
    // The lookup holds the Providers object and asks it anew on every call, so it follows later
    // loads; it must not be used after the Core is gone.
    Providers *providers = _providers;
    return [providers](const QString &name, const MatchContext &context, bool noResolve) {
        return providers->lookup(name, context, noResolve);
    };
}

QString Core::apply(ConfigModel model)
{
    config = std::move(model);
    configured = true;
    authentication = config.authentication;
    skipAuthPrefixes = config.skipAuthPrefixes;
    // Entries are merged, so a key the new configuration lacks keeps its earlier URL.
    for (auto it = config.geoxUrl.constBegin(); it != config.geoxUrl.constEnd(); ++it)
        geoxUrl.insert(it.key(), it.value());
    _log->setLevel(logLevelFromText(config.logLevel));
    _resolver->configure(config.hosts, config.ipv6);
    _router.load(config.rules, config.mode);
    ++_coreEpoch;
    // This uses the proxies the providers hold before the new provider list is loaded; a later
    // proxiesChanged rebuilds the outbounds.
    _outbounds.load(config, _providers->proxies(), selectedMap);
    choicesMayHaveChanged(true);
    _providers->load(config.providers);
    _healthChecks->start();
    // A stopped listener stays stopped and the result is empty; otherwise the text from its
    // start() is the result.
    if (_listener->running())
        return _listener->start(config.mixedPort, config.allowLan);
    return {};
}

void Core::rebuildOutbounds()
{
    _outbounds.load(config, _providers->proxies(), selectedMap);
    choicesMayHaveChanged();
}

Json Core::routeSnapshot() const
{
    Json picks = Json::object();
    for (auto it = _picks.constBegin(); it != _picks.constEnd(); ++it)
        picks[it.key().toStdString()] = it.value().toStdString();
    return {{"core-epoch", _coreEpoch}, {"picks-version", _picksVersion}, {"picks", std::move(picks)}};
}

void Core::choicesMayHaveChanged(bool newEpoch)
{
    const QMap<QString, QString> now = _outbounds.picks();
    if (now == _picks && !newEpoch)
        return;
    // A new epoch with equal picks leaves the version alone: from epoch 3 and version 5, such a
    // reload gives 4 and 5.
    if (now != _picks)
        ++_picksVersion;
    _picks = now;
    if (_watchingRoute)
        _events->push("routeChanged", routeSnapshot());
}

void Core::shutdown()
{
    _listener->stop();
    _tracker->abandonAll();
}

} // namespace brannock
