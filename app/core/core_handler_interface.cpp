/*
 * Turns typed core operations into a method name with JSON arguments, and the JSON answers back
 * into typed results. Calls go through `_invokeMethod`, which wraps them in an `InvokeOperation`
 * and lets `handleWatch` run it. On top of it `invokeBool` reads a null answer as false,
 * `_invokeMessage` raises on null, and `_invokeUnobserved` logs failures and ends normally. The
 * other operations decide for themselves what null means: a default value, no value, or an
 * exception. The answer type passed with a call is what the later reads rely on.
 */
#include "app/core/core_handler_interface.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/constants.h"
#include "app/common/tasks/background_tasks.h"
#include "app/common/tasks/timing.h"
#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <malloc.h>

namespace core_handler_detail {

// Also raised by `matchingList` for an answer of the wrong shape or length, so "no_response"
// covers more than silence.
CoreMethodException noResponse(CoreMethod method)
{
    return CoreMethodException(QStringLiteral("no_response"), QStringLiteral("Core did not answer ") + enumName(method));
}

Json textList(const QList<QString> &texts)
{
    // Made as an array explicitly, so an empty input is sent as `[]` and not as null.
    Json out = Json::array();
    for (const QString &text : texts)
        out.push_back(rec::toJsonText(text));
    return out;
}

Json objectList(const QList<JsonMap> &objects)
{
    // As in `textList`, an empty input stays an array.
    Json out = Json::array();
    for (const JsonMap &object : objects)
        out.push_back(object.json());
    return out;
}

// The object items of a list, others dropped.
QList<JsonMap> objectsOf(const Json &list)
{
    // Dropping items shifts the positions of those after them, so this suits lists whose positions
    // carry no meaning. Lists paired with an input go through `matchingList`.
    QList<JsonMap> out;
    for (const Json &item : list) {
        if (item.is_object())
            out.append(JsonMap(item));
    }
    return out;
}

// The items of a list answer that must match the input one for one.
const Json &matchingList(const JsonValue &answer, qsizetype expected, CoreMethod method)
{
    // The caller pairs results with inputs by position, so a list of 2 for 3 inputs is refused
    // whole and not read in part. Null is not an array and raises even when 0 items are expected.
    // The result refers into `answer`, which must outlive it.
    const Json &list = answer.get();
    if (!list.is_array() || qsizetype(list.size()) != expected)
        throw noResponse(method);
    return list;
}

// One text per item: null reads as the empty text.
QList<QString> matchingTexts(const JsonValue &answer, qsizetype expected, CoreMethod method)
{
    // `[null, "bad"]` for two inputs gives two texts, the second being "bad": a null keeps its
    // place, so later texts still belong to their inputs.
    QList<QString> out;
    for (const Json &item : matchingList(answer, expected, method))
        out.append(item.is_null() ? QString() : rec::readValue<QString>(item));
    return out;
}

// The member of an object, JSON null when it is missing.
const Json &memberOf(const Json &object, const char *key)
{
    // Static, so that the reference given for a missing member stays valid after the return. A
    // value that is not an object has no members and reads as missing too.
    static const Json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// An answer with this many records is read into them on a worker thread,
// and let go there too: a tree of thousands of objects takes as long to
// free as to build.
constexpr std::size_t offThreadRecords = 256;

// The connection objects of a `getConnections` answer, others dropped. Takes
// the answer so that its last holder lets it go on the thread that runs this.
QList<TrackerInfo> connectionsOf(JsonValue answer)
{
    QList<TrackerInfo> out;
    {
        // Moved into this inner scope so that the tree is freed at its closing brace, before the
        // trim below; held by the parameter, it would still be in use when the trim runs.
        const JsonValue held = std::move(answer);
        const Json &connections = memberOf(held.get(), "connections");
        if (!connections.is_array())
            return out;
        // Sized for the whole list; dropped items just leave spare room.
        out.reserve(qsizetype(connections.size()));
        for (const Json &item : connections) {
            if (item.is_object())
                out.append(TrackerInfo::fromJson(item));
        }
    }
    // The tree of a large answer (tens of megabytes for 10,000 connections,
    // read every second) is given back to the system, not kept as free heap.
    if (out.size() >= qsizetype(offThreadRecords))
        malloc_trim(0);
    return out;
}

// One call of `invokeMethod`, for the watch hook. A named type: a closure
// held in a coroutine frame has no linkage.
struct InvokeOperation
{
    // Not owned: the handler must outlive the call.
    CoreHandlerInterface *handler;
    CoreMethod method;
    JsonValue arguments;
    // Empty when the operation sets no limit of its own; `asyncTestDelay`, `outboundIp` and
    // `serviceCheck` set one.
    std::optional<std::chrono::milliseconds> timeout;
    CoreAnswerType answer;

    // Const, so `arguments` is passed on without being moved out and the operation still holds it
    // afterwards.
    QCoro::Task<JsonValue> operator()() const { return handler->invokeMethod(method, arguments, timeout, answer); }
};

} // namespace core_handler_detail

using namespace core_handler_detail;

// The single way from the typed operations to `invokeMethod`, so whatever `handleWatch` does
// around a call applies to them alike. The operation keeps `this`, so the handler must stay alive
// until the task ends.
QCoro::Task<JsonValue> CoreHandlerInterface::_invokeMethod(CoreMethod method, JsonValue arguments,
                                                           std::optional<std::chrono::milliseconds> timeout,
                                                           CoreAnswerType answer)
{
    // Named, not a temporary inside the co_await: GCC 12 destroys such a
    // temporary twice.
    InvokeOperation operation{this, method, std::move(arguments), timeout, answer};
    co_return co_await handleWatch(std::move(operation));
}

// For methods whose answer is one text. Silence raises, so a caller can't mistake it for a message
// from the core.
QCoro::Task<QString> CoreHandlerInterface::_invokeMessage(JsonValue arguments, CoreMethod method)
{
    const JsonValue answer = co_await _invokeMethod(method, std::move(arguments), std::nullopt, CoreAnswerType::text);
    if (answer.isNull())
        throw noResponse(method);
    co_return rec::fromJsonText(answer.get());
}

// The task ends normally whether the call succeeds or fails, so it can be started without anyone
// looking at its outcome. The answer itself is discarded, and a null one is not reported.
QCoro::Task<> CoreHandlerInterface::_invokeUnobserved(CoreMethod method)
{
    std::exception_ptr failure;
    try {
        (void)co_await _invokeMethod(method);
    } catch (...) {
        failure = std::current_exception();
    }
    // The level depends on the kind of failure, as `coreFailureLogLevel` decides.
    if (failure)
        commonPrint().log(enumName(method) + QStringLiteral(" failed: ") + compactError(failure),
                          coreFailureLogLevel(failure));
}

// False means either that the core said no or that it gave no answer; callers can't tell the two
// apart. Exceptions of the call still pass through.
QCoro::Task<bool> CoreHandlerInterface::invokeBool(CoreMethod method, JsonValue arguments)
{
    const JsonValue answer = co_await _invokeMethod(method, std::move(arguments), std::nullopt, CoreAnswerType::boolean);
    co_return !answer.isNull() && answer.get().get<bool>();
}

// Not a coroutine, like the other plain forwarders here: the arguments become JSON during the call
// itself and move into the inner task, so `params` need not outlive this function. A failing
// conversion would throw from the call and not from the awaited task.
QCoro::Task<bool> CoreHandlerInterface::init(InitParams params)
{
    return invokeBool(CoreMethod::initClash, params.toJson());
}

QCoro::Task<bool> CoreHandlerInterface::isInit()
{
    return invokeBool(CoreMethod::getIsInit);
}

QCoro::Task<bool> CoreHandlerInterface::forceGc()
{
    return invokeBool(CoreMethod::forceGc);
}

QCoro::Task<QString> CoreHandlerInterface::validateConfig(QString path)
{
    return _invokeMessage(rec::toJsonText(path), CoreMethod::validateConfig);
}

QCoro::Task<QString> CoreHandlerInterface::decryptConfig(QString path, QString ageSecretKey)
{
    // The members are named for the core's side of the call; a changed spelling here changes what
    // is sent. The answer is read as a message, so null raises.
    Json arguments = {{"path", rec::toJsonText(path)}, {"age-secret-key", rec::toJsonText(ageSecretKey)}};
    return _invokeMessage(std::move(arguments), CoreMethod::decryptConfig);
}

QCoro::Task<QList<QString>> CoreHandlerInterface::validateProxies(QList<JsonMap> proxies)
{
    // The number of answers to insist on: text i belongs to proxy i.
    const qsizetype count = proxies.size();
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::validateProxies, objectList(proxies), std::nullopt, CoreAnswerType::list);
    co_return matchingTexts(answer, count, CoreMethod::validateProxies);
}

QCoro::Task<QList<QString>> CoreHandlerInterface::validateFilters(QList<QString> filters)
{
    // As for the proxies, one text per filter in the same order.
    const qsizetype count = filters.size();
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::validateFilters, textList(filters), std::nullopt, CoreAnswerType::list);
    co_return matchingTexts(answer, count, CoreMethod::validateFilters);
}

// One file may hold a varying number of proxies, so there is no count to check. Null gives an
// empty list and not an exception, and items that are not objects are dropped.
QCoro::Task<QList<JsonMap>> CoreHandlerInterface::convertProxies(QString path)
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::convertProxies, rec::toJsonText(path), std::nullopt, CoreAnswerType::list);
    co_return answer.isNull() ? QList<JsonMap>() : objectsOf(answer.get());
}

QCoro::Task<QList<QString>> CoreHandlerInterface::encodeShareLinks(QList<JsonMap> proxies)
{
    // One link text per proxy is required. A null item becomes an empty text in its place, so the
    // links after it still line up with their proxies.
    const qsizetype count = proxies.size();
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::encodeShareLinks, objectList(proxies), std::nullopt, CoreAnswerType::list);
    co_return matchingTexts(answer, count, CoreMethod::encodeShareLinks);
}

QCoro::Task<QList<QList<JsonMap>>> CoreHandlerInterface::decodeShareLinks(QList<QString> links)
{
    const qsizetype count = links.size();
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::decodeShareLinks, textList(links), std::nullopt, CoreAnswerType::list);
    QList<QList<JsonMap>> out;
    // The outer list must match the links one for one, while an inner list may have any length.
    // For two links, `[[{...}, {...}], null]` gives a list of two proxies and an empty one, so the
    // second link keeps its place.
    for (const Json &item : matchingList(answer, count, CoreMethod::decodeShareLinks))
        out.append(item.is_array() ? objectsOf(item) : QList<JsonMap>());
    co_return out;
}

QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params)
{
    return _invokeMessage(params.toJson(), CoreMethod::updateConfig);
}

QCoro::Task<JsonMap> CoreHandlerInterface::getConfig(QString path)
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::getConfig, rec::toJsonText(path), std::nullopt, CoreAnswerType::object);
    // Null gets its own code, "empty_result", and not the "no_response" of the other operations,
    // so code that compares codes must know both.
    if (answer.isNull())
        throw CoreMethodException(QStringLiteral("empty_result"), QStringLiteral("Core returned an empty config result"));
    co_return JsonMap(answer.get());
}

QCoro::Task<QString> CoreHandlerInterface::dumpRuleSet(QString path)
{
    return _invokeMessage(rec::toJsonText(path), CoreMethod::dumpRuleSet);
}

QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> CoreHandlerInterface::compileRuleSet(QString name,
                                                                                                     QString url)
{
    // Both members are sent whether or not a url was given.
    Json arguments = {{"name", rec::toJsonText(name)}, {"url", rec::toJsonText(url)}};
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::compileRuleSet, std::move(arguments), std::nullopt, CoreAnswerType::object);
    if (answer.isNull())
        throw noResponse(CoreMethod::compileRuleSet);
    // A missing member reaches `readValue` as JSON null, through `memberOf`, and is not looked up
    // unchecked.
    co_return std::pair{rec::readValue<RuleProviderBehavior>(memberOf(answer.get(), "behavior")),
                        rec::readValue<RuleProviderFormat>(memberOf(answer.get(), "format"))};
}

QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies()
{
    const JsonValue answer = co_await _invokeMethod(CoreMethod::getProxies, JsonValue(), std::nullopt, CoreAnswerType::object);
    // Null reads as a default `ProxiesData`, so a caller can't tell silence from an answer without
    // content.
    co_return answer.isNull() ? ProxiesData() : ProxiesData::fromJson(answer.get());
}

QCoro::Task<ChangeProxyResult> CoreHandlerInterface::changeProxy(ChangeProxyParams params)
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::changeProxy, params.toJson(), std::nullopt, CoreAnswerType::object);
    // A change has no neutral default to fall back on, so silence raises here, unlike in the
    // reading operations around it.
    if (answer.isNull())
        throw noResponse(CoreMethod::changeProxy);
    co_return ChangeProxyResult::fromJson(answer.get());
}

QCoro::Task<Traffic> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy)
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::getTraffic, Json(onlyStatisticsProxy), std::nullopt, CoreAnswerType::object);
    // Null reads as a default `Traffic` and does not raise. The argument is a bare JSON boolean,
    // not an object with a member.
    co_return answer.isNull() ? Traffic() : Traffic::fromJson(answer.get());
}

QCoro::Task<Traffic> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy)
{
    const JsonValue answer = co_await _invokeMethod(CoreMethod::getTotalTraffic, Json(onlyStatisticsProxy),
                                                    std::nullopt, CoreAnswerType::object);
    // Same reading as in `getTraffic`.
    co_return answer.isNull() ? Traffic() : Traffic::fromJson(answer.get());
}

QCoro::Task<> CoreHandlerInterface::resetTraffic()
{
    return _invokeUnobserved(CoreMethod::resetTraffic);
}

QCoro::Task<std::optional<Delay>> CoreHandlerInterface::asyncTestDelay(QString testUrl, QString proxyName)
{
    // Two separate limits apply: `delayTestTimeoutMs` travels to the core as part of the request,
    // and `delayTestLimit` bounds the call on this side. A change to one should be weighed against
    // the other.
    Json arguments = {{"proxy-name", rec::toJsonText(proxyName)},
                      {"timeout", delayTestTimeoutMs},
                      {"test-url", rec::toJsonText(testUrl)}};
    const JsonValue answer = co_await _invokeMethod(CoreMethod::asyncTestDelay, std::move(arguments), delayTestLimit,
                                                    CoreAnswerType::object);
    co_return answer.isNull() ? std::nullopt : std::optional(Delay::fromJson(answer.get()));
}

QCoro::Task<std::optional<OutboundIpResult>> CoreHandlerInterface::outboundIp(OutboundIpParams params)
{
    // The limit of the call is derived from the timeout inside the request, so a longer request
    // gets a matching wait without a second setting.
    const auto limit = coreGuardFor(params.timeout);
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::outboundIp, params.toJson(), limit, CoreAnswerType::object);
    co_return answer.isNull() ? std::nullopt : std::optional(OutboundIpResult::fromJson(answer.get()));
}

QCoro::Task<QList<ServiceCheckItem>> CoreHandlerInterface::serviceCheck(ServiceCheckParams params)
{
    // Derived from the request's timeout as in `outboundIp`, with a second argument for this
    // method.
    const auto limit = coreGuardFor(params.timeout, 6);
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::serviceCheck, params.toJson(), limit, CoreAnswerType::list);
    // Not checked for null first; a null answer is passed on as JSON null and
    // `serviceCheckItemsFromJson` decides what it gives.
    co_return serviceCheckItemsFromJson(answer.get());
}

QCoro::Task<QList<TrackerInfo>> CoreHandlerInterface::getConnections()
{
    // Not const, because it is moved into `connectionsOf` below.
    JsonValue answer =
        co_await _invokeMethod(CoreMethod::getConnections, JsonValue(), std::nullopt, CoreAnswerType::object);
    if (answer.isNull())
        co_return QList<TrackerInfo>();
    // Refers into `answer`, so it serves for the size check and must not be used after the move.
    const Json &connections = memberOf(answer.get(), "connections");
    // A list of 255 is read on the calling thread, one of 256 on a worker, so that building and
    // freeing a large tree does not hold up the event loop. This counts raw items, while the trim
    // in `connectionsOf` counts the records kept: 300 items with 100 that are not objects go to
    // the worker but leave 200 records and no trim.
    if (connections.is_array() && connections.size() >= offThreadRecords)
        co_return co_await runBackgroundJob(&connectionsOf, std::move(answer));
    co_return connectionsOf(std::move(answer));
}

QCoro::Task<qint64> CoreHandlerInterface::getConnectionCount()
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::getConnectionCount, JsonValue(), std::nullopt, CoreAnswerType::integer);
    // No answer counts as 0 connections.
    co_return answer.isNull() ? 0 : answer.get().get<qint64>();
}

QCoro::Task<bool> CoreHandlerInterface::closeConnections()
{
    return invokeBool(CoreMethod::closeConnections);
}

QCoro::Task<bool> CoreHandlerInterface::resetConnections()
{
    return invokeBool(CoreMethod::resetConnections);
}

QCoro::Task<bool> CoreHandlerInterface::closeConnection(QString id)
{
    return invokeBool(CoreMethod::closeConnection, rec::toJsonText(id));
}

QCoro::Task<QList<ExternalProvider>> CoreHandlerInterface::getExternalProviders()
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::getExternalProviders, JsonValue(), std::nullopt, CoreAnswerType::list);
    // Null is passed on unchecked, as in `serviceCheck`.
    co_return externalProvidersFromJson(answer.get());
}

QCoro::Task<std::optional<ExternalProvider>> CoreHandlerInterface::getExternalProvider(QString name)
{
    const JsonValue answer = co_await _invokeMethod(CoreMethod::getExternalProvider, rec::toJsonText(name),
                                                    std::nullopt, CoreAnswerType::object);
    // No value means that the core answered null; a failed call raises.
    co_return answer.isNull() ? std::nullopt : std::optional(ExternalProvider::fromJson(answer.get()));
}

QCoro::Task<QString> CoreHandlerInterface::updateGeoData(QString name)
{
    return _invokeMessage(rec::toJsonText(name), CoreMethod::updateGeoData);
}

QCoro::Task<QString> CoreHandlerInterface::updateExternalProvider(QString name)
{
    return _invokeMessage(rec::toJsonText(name), CoreMethod::updateExternalProvider);
}

QCoro::Task<QString> CoreHandlerInterface::sideLoadExternalProvider(QString data, QString providerName)
{
    // The members carry the names, so their order here need not follow the order of the
    // parameters.
    Json arguments = {{"providerName", rec::toJsonText(providerName)}, {"data", rec::toJsonText(data)}};
    return _invokeMessage(std::move(arguments), CoreMethod::sideLoadExternalProvider);
}

// Awaiting this does not report a failure; it is logged in `_invokeUnobserved`. The same holds for
// `stopLog` and `resetTraffic`.
QCoro::Task<> CoreHandlerInterface::startLog()
{
    return _invokeUnobserved(CoreMethod::startLog);
}

QCoro::Task<> CoreHandlerInterface::stopLog()
{
    return _invokeUnobserved(CoreMethod::stopLog);
}

QCoro::Task<bool> CoreHandlerInterface::startListener()
{
    return invokeBool(CoreMethod::startListener);
}

QCoro::Task<bool> CoreHandlerInterface::stopListener()
{
    return invokeBool(CoreMethod::stopListener);
}

QCoro::Task<std::optional<CoreMemoryStats>> CoreHandlerInterface::getMemoryStats()
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::getMemoryStats, JsonValue(), std::nullopt, CoreAnswerType::object);
    // No value, and not zeroed statistics, when the answer is null, so a caller can tell an absent
    // reading from a real one.
    co_return answer.isNull() ? std::nullopt : std::optional(CoreMemoryStats::fromJson(answer.get()));
}

QCoro::Task<bool> CoreHandlerInterface::crash()
{
    return invokeBool(CoreMethod::crash);
}

QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params)
{
    // Converted during the call, before the task is returned, so later changes to the caller's own
    // parameters don't affect the request.
    return _invokeMessage(params.toJson(), CoreMethod::setupConfig);
}

QCoro::Task<QString> CoreHandlerInterface::clearEffect(qint64 profileId)
{
    // Sent as a bare JSON number, not as text.
    return _invokeMessage(Json(profileId), CoreMethod::clearEffect);
}

QCoro::Task<std::optional<RouteSnapshot>> CoreHandlerInterface::watchRoute(bool enable)
{
    const JsonValue answer =
        co_await _invokeMethod(CoreMethod::watchRoute, Json(enable), std::nullopt, CoreAnswerType::object);
    // The snapshot in the answer has the same form as those pushed in `routeChanged` events. Null
    // gives no value and does not raise.
    co_return answer.isNull() ? std::nullopt : std::optional(RouteSnapshot::fromJson(answer.get()));
}
