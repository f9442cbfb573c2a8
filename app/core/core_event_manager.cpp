/*
 * Turns the core's pushed JSON into typed listener callbacks. `coreEventsFromData` splits a
 * payload into events; `sendEvent` queues an event and posts one drain, and `deliverQueued` passes
 * the queued events to `dispatch`, which calls the listeners through `callListener`. The queue,
 * the scheduled flag and the listener list are shared without a lock, so callers must stay on the
 * thread whose event loop runs the drain. A bad payload or a failing listener is logged and does
 * not stop the rest.
 */
#include "app/core/core_event_manager.h"

#include "app/foundation/text/common_print.h"
#include "app/models/core_results.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/foundation/records/format_exception.h"
#include "app/models/tracker_info.h"
#include "platform/cells/task.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Checked first so that a wrong type, null included, raises FormatException and not the JSON
// library's own type error.
QString eventText(const Json &data)
{
    if (!data.is_string())
        throw FormatException(QStringLiteral("the event data is not text"));
    return QString::fromStdString(data.get<std::string>());
}

// Gives back its own argument, not a copy, so the result is valid as long as `data` is.
const Json &eventObject(const Json &data)
{
    if (!data.is_object())
        throw FormatException(QStringLiteral("the event data is not an object"));
    return data;
}

// `absent` is the value for a missing or null member; without one the member is required. A member
// of another type, such as the text "true", raises even when a default is given.
bool geoFlag(const Json &object, const char *key, std::optional<bool> absent)
{
    const auto found = object.find(key);
    if ((found == object.end() || found->is_null()) && absent)
        return *absent;
    if (found == object.end() || !found->is_boolean())
        throw FormatException(QStringLiteral("\"%1\" is not a boolean").arg(QLatin1String(key)));
    return found->get<bool>();
}

// Not a coroutine: a conversion that fails throws straight from this call, before a task exists.
// The converted record is a temporary that ends when the callback first suspends or returns, so an
// override that waits must copy what it needs before that. Conversion runs once per listener.
QCoro::Task<> callListener(CoreEventListener &listener, const CoreEvent &event)
{
    const Json &data = event.data.get();
    switch (event.type) {
    case CoreEventType::log:
        return listener.onLog(Log::fromJson(data));
    case CoreEventType::delay:
        return listener.onDelay(Delay::fromJson(data));
    case CoreEventType::request:
        return listener.onRequest(TrackerInfo::fromJson(data));
    case CoreEventType::dns:
        return listener.onDns(DnsQuery::fromJson(data));
    case CoreEventType::loaded:
        return listener.onLoaded(eventText(data));
    case CoreEventType::crash:
        return listener.onCrash(eventText(data));
    case CoreEventType::geoUpdate: {
        const Json &object = eventObject(data);
        const auto type = object.find("type");
        if (type == object.end() || !type->is_string())
            throw FormatException(QStringLiteral("\"type\" is not text"));
        std::optional<QString> error;
        if (const auto found = object.find("error"); found != object.end() && !found->is_null())
            error = eventText(*found);
        // `{"type": "a", "updating": true}` gives skipped false and no error; without "updating"
        // it raises.
        return listener.onGeoUpdate(eventText(*type), geoFlag(object, "updating", std::nullopt),
                                    geoFlag(object, "skipped", false), error);
    }
    case CoreEventType::routeChanged:
        return listener.onRouteChanged(RouteSnapshot::fromJson(Json(eventObject(data))));
    case CoreEventType::dialerLoop:
        return listener.onDialerLoop(eventText(data));
    }
    // The switch has no default, so a compiler can warn when an enum value lacks a case; a value
    // outside the enum ends here.
    throw FormatException(QStringLiteral("unknown event type"));
}

// Runs a finished task's end, so that its failure surfaces here.
QCoro::Task<> collectFailure(QCoro::Task<> finished, std::exception_ptr &failure)
{
    try {
        // Awaiting a finished task does not suspend, so `failure` is set before this call returns
        // to `dispatch`.
        co_await finished;
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace

QList<CoreEvent> coreEventsFromData(const JsonValue &data)
{
    const Json &value = data.get();
    // A single object becomes a list of one. A null payload becomes `[null]`, whose element is
    // skipped below, giving no events.
    const Json list = value.is_array() ? value : Json::array({value});
    QList<CoreEvent> events;
    for (const Json &element : list) {
        if (!element.is_object())
            continue;
        // Inside the loop, so one malformed event does not cost its neighbours in the same call.
        try {
            events.append(CoreEvent::fromJson(element));
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Unable to parse Core event: ") + compactError(e), LogLevel::error);
        }
    }
    return events;
}

QCoro::Task<> CoreEventListener::onLog(const Log &) { co_return; }
QCoro::Task<> CoreEventListener::onDelay(const Delay &) { co_return; }
QCoro::Task<> CoreEventListener::onRequest(const TrackerInfo &) { co_return; }
QCoro::Task<> CoreEventListener::onDns(const DnsQuery &) { co_return; }
QCoro::Task<> CoreEventListener::onLoaded(const QString &) { co_return; }
QCoro::Task<> CoreEventListener::onCrash(const QString &) { co_return; }
QCoro::Task<> CoreEventListener::onGeoUpdate(const QString &, bool, bool, const std::optional<QString> &) { co_return; }
QCoro::Task<> CoreEventListener::onRouteChanged(const RouteSnapshot &) { co_return; }
QCoro::Task<> CoreEventListener::onDialerLoop(const QString &) { co_return; }

CoreEventManager::CoreEventManager() = default;

CoreEventManager &CoreEventManager::instance()
{
    // `_context` belongs to the thread that makes the first call, and events are then delivered on
    // that thread's loop.
    static CoreEventManager manager;
    return manager;
}

CoreEventManager &coreEventManager()
{
    return CoreEventManager::instance();
}

void CoreEventManager::sendEvent(CoreEvent event)
{
    _queue.push_back(std::move(event));
    if (_scheduled)
        return;
    // One posted call serves a burst: three events sent in one turn cause one drain with three
    // dispatches. Posting through `_context` drops the call if the manager is gone by then.
    _scheduled = true;
    QMetaObject::invokeMethod(&_context, [this] { deliverQueued(); }, Qt::QueuedConnection);
}

void CoreEventManager::addListener(std::shared_ptr<CoreEventListener> listener)
{
    _listeners.push_back(std::move(listener));
}

void CoreEventManager::removeListener(const std::shared_ptr<CoreEventListener> &listener)
{
    // Found by pointer; a listener that is not registered is ignored.
    const auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end())
        _listeners.erase(found);
}

void CoreEventManager::deliverQueued()
{
    // Events sent by a listener meanwhile join the end of the queue.
    while (!_queue.empty()) {
        // Taken out before dispatch, so callbacks may change the queue while the event is in use.
        const CoreEvent event = std::move(_queue.front());
        _queue.pop_front();
        dispatch(event);
    }
    // Cleared once the queue is empty. Were it left set, `sendEvent` would post no further drain,
    // which is why `dispatch` catches what listeners throw.
    _scheduled = false;
}

void CoreEventManager::dispatch(const CoreEvent &event)
{
    // A copy, because a callback may add or remove listeners and so invalidate the iteration. One
    // added now first gets the next event.
    const std::vector<std::shared_ptr<CoreEventListener>> listeners = _listeners;
    const QString type = enumName(event.type);
    for (const auto &listener : listeners) {
        try {
            QCoro::Task<> task = callListener(*listener, event);
            // A task still waiting is handed off, and the next listener is called without waiting
            // for it.
            if (!task.isReady()) {
                cells::spawn(std::move(task), QStringLiteral("Core event ") + type);
                continue;
            }
            std::exception_ptr failure;
            // The task is ready, so its failure is collected here and rethrown into the same
            // handlers that catch a failed conversion.
            [[maybe_unused]] auto collected = collectFailure(std::move(task), failure);
            if (failure)
                std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Unable to dispatch Core event %1: %2").arg(type, compactError(e)),
                              LogLevel::error);
        } catch (...) {
            commonPrint().log(QStringLiteral("Unable to dispatch Core event %1: unknown error").arg(type),
                              LogLevel::error);
        }
    }
}
