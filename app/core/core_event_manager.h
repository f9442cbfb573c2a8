#pragma once

// The core's pushed events, from the arguments of its `message` calls to
// the listeners of the process-wide event manager.

#include "app/models/core_event.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct Delay;
struct DnsQuery;
struct Log;
struct RouteSnapshot;
struct TrackerInfo;

// The events of `data`, the arguments of one `message` call: one object or
// a list of them. Elements that are not objects are skipped; an object that
// is not an event is logged ("Unable to parse Core event: ...") and
// skipped. Never raises.
[[nodiscard]] QList<CoreEvent> coreEventsFromData(const JsonValue &data);

// Receives the core's events, each in the form of its type. A callback may
// wait; it is not awaited. A failure before its first wait is logged as
// "Unable to dispatch Core event <type>: ..."; a failure after it goes to the
// application's guard for uncaught failures. Each callback does nothing
// unless overridden.
class CoreEventListener
{
public:
    virtual ~CoreEventListener() = default;

    virtual QCoro::Task<> onLog(const Log &log);
    virtual QCoro::Task<> onDelay(const Delay &delay);
    virtual QCoro::Task<> onRequest(const TrackerInfo &connection);
    virtual QCoro::Task<> onDns(const DnsQuery &query);
    // The name of a provider that finished loading.
    virtual QCoro::Task<> onLoaded(const QString &providerName);
    virtual QCoro::Task<> onCrash(const QString &message);
    virtual QCoro::Task<> onGeoUpdate(const QString &type, bool updating, bool skipped,
                                      const std::optional<QString> &error);
    virtual QCoro::Task<> onRouteChanged(const RouteSnapshot &snapshot);
    // The proxy whose dialer leads back to itself.
    virtual QCoro::Task<> onDialerLoop(const QString &proxyName);
};

// Hands every event, in the order they were sent, to each listener, on the
// event loop after the code that sent it has returned. Listeners are shared:
// one removed while an event is on its way still gets that event.
class CoreEventManager
{
public:
    CoreEventManager();
    CoreEventManager(const CoreEventManager &) = delete;
    CoreEventManager &operator=(const CoreEventManager &) = delete;

    // The one manager of the process, made on first use.
    [[nodiscard]] static CoreEventManager &instance();

    void sendEvent(CoreEvent event);
    // A listener added twice is called twice; removing it removes one
    // registration.
    void addListener(std::shared_ptr<CoreEventListener> listener);
    void removeListener(const std::shared_ptr<CoreEventListener> &listener);

private:
    void deliverQueued();
    void dispatch(const CoreEvent &event);

    QObject _context;
    std::deque<CoreEvent> _queue;
    bool _scheduled = false;
    std::vector<std::shared_ptr<CoreEventListener>> _listeners;
};

// The process-wide manager, CoreEventManager::instance().
[[nodiscard]] CoreEventManager &coreEventManager();
