#pragma once

// The stand-in core: the state the methods work on and the parts that carry
// traffic. Built once per process; the method handlers (methods_*.cpp) reach
// everything through it.

#include "external/brannock-core/config_model.h"
#include "external/brannock-core/outbounds.h"
#include "external/brannock-core/router.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

namespace brannock {

class ConnectionTracker;
class Dispatcher;
class Downloader;
class EventSink;
class FrameChannel;
class GeoData;
class HealthChecks;
class Listener;
class Logger;
class Providers;
class Resolver;
struct TestSwitches;

class Core : public QObject
{
    Q_OBJECT
public:
    Core(FrameChannel &channel, const TestSwitches &switches, QObject *parent = nullptr);
    ~Core() override;

    void registerMethods(Dispatcher &dispatcher);

    [[nodiscard]] const EventSink &events() const { return *_events; }
    [[nodiscard]] Logger &log() { return *_log; }
    [[nodiscard]] Resolver &resolver() { return *_resolver; }
    [[nodiscard]] Router &router() { return _router; }
    [[nodiscard]] Outbounds &outbounds() { return _outbounds; }
    [[nodiscard]] ConnectionTracker &tracker() { return *_tracker; }
    [[nodiscard]] Listener &listener() { return *_listener; }
    [[nodiscard]] Providers &providers() { return *_providers; }
    [[nodiscard]] Downloader &downloader() { return *_downloader; }
    [[nodiscard]] GeoData &geoData() { return *_geoData; }
    [[nodiscard]] HealthChecks &healthChecks() { return *_healthChecks; }
    [[nodiscard]] RuleSetLookup ruleSetLookup() const;
    [[nodiscard]] FrameChannel &channel() { return _channel; }
    const TestSwitches &switches;

    // Set by initClash.
    QString homeDir;
    bool initialised = false;
    qint64 version = 0;

    // Set by setupConfig and updateConfig.
    QString testUrl;
    bool skipCertVerify = false;
    QMap<QString, QString> selectedMap;
    ConfigModel config;
    bool configured = false;
    QStringList authentication;
    QStringList skipAuthPrefixes;
    QMap<QString, QString> geoxUrl;

    // Loads a configuration into the running parts (outbounds, rules, hosts,
    // providers, health checks; the listener when it runs). The empty text on
    // success.
    QString apply(ConfigModel model);

    // The route as the app follows it: the epoch of the loaded configuration,
    // the version of the groups' choices and the choices themselves.
    [[nodiscard]] Json routeSnapshot() const;
    void setRouteWatch(bool on) { _watchingRoute = on; }
    // Call after anything that may have changed a group's choice; a new
    // epoch is reported even when the choices stayed.
    void choicesMayHaveChanged(bool newEpoch = false);

    // Closes the listener and every connection (a lost channel, the
    // shutdown method); SIGTERM only closes the listener and ends the process.
    void shutdown();

private:
    void rebuildOutbounds();

    FrameChannel &_channel;
    std::unique_ptr<EventSink> _events;
    std::unique_ptr<Logger> _log;
    Resolver *_resolver = nullptr;
    Router _router;
    Outbounds _outbounds;
    ConnectionTracker *_tracker = nullptr;
    Listener *_listener = nullptr;
    Providers *_providers = nullptr;
    Downloader *_downloader = nullptr;
    GeoData *_geoData = nullptr;
    HealthChecks *_healthChecks = nullptr;

    qint64 _coreEpoch = 0;
    qint64 _picksVersion = 0;
    QMap<QString, QString> _picks;
    bool _watchingRoute = false;
};

// Method registration, one function per area.
void registerSetupMethods(Dispatcher &dispatcher, Core &core);
void registerFileMethods(Dispatcher &dispatcher, Core &core);
void registerProxyMethods(Dispatcher &dispatcher, Core &core);
void registerProbeMethods(Dispatcher &dispatcher, Core &core);
void registerRuntimeMethods(Dispatcher &dispatcher, Core &core);
void registerResourceMethods(Dispatcher &dispatcher, Core &core);

} // namespace brannock
