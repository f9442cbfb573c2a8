#pragma once

// One typed operation per core method: each builds the method's arguments,
// sends the call through `invokeMethod` and reads the answer into the
// application's records, with a fixed rule for a missing answer (no
// answer, or a call that timed out).
//
// Missing answers: operations that give a value for one (false, 0, an empty
// list, none) never raise for it; operations that give a text, a pair or a
// `ChangeProxyResult`, and the list operations whose answer must match
// their input item for item, raise CoreMethodException "no_response" ("Core
// did not answer <method>"), also for a list of the wrong length;
// `getConfig` raises "empty_result". Text answers are messages: the empty
// text means success, any other text is an error for the user.
//
// Failures of the channel and error answers of the core propagate, except
// from `startLog`, `stopLog` and `resetTraffic`, which log them at the
// level of `coreFailureLogLevel` and never raise. An item of the wrong JSON
// type inside an answer fails the operation with a decode failure.

#include "app/core/core_method.h"
#include "app/core/desktop/rpc_client.h"
#include "app/enum/core_enums.h"
#include "app/models/core_requests.h"
#include "app/models/core_results.h"
#include "app/foundation/records/json_map.h"
#include "app/foundation/records/json_value.h"
#include "app/models/tracker_info.h"
#include "app/models/traffic.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

class CoreHandlerInterface
{
public:
    // The delay test's own "timeout" argument, and its call limit.
    static constexpr qint64 delayTestTimeoutMs = 8000;
    static constexpr std::chrono::milliseconds delayTestLimit{30'000};

    virtual ~CoreHandlerInterface() = default;

    // Sends `method` and gives the answer, or null when none came in time.
    // `timeout` is the call's limit (the RPC client's default when none);
    // an answer not of the `answer` type fails the call.
    [[nodiscard]] virtual QCoro::Task<JsonValue> invokeMethod(CoreMethod method, JsonValue arguments,
                                                              std::optional<std::chrono::milliseconds> timeout,
                                                              CoreAnswerType answer) = 0;

    [[nodiscard]] QCoro::Task<bool> init(InitParams params);
    [[nodiscard]] QCoro::Task<bool> isInit();
    [[nodiscard]] QCoro::Task<bool> forceGc();
    [[nodiscard]] QCoro::Task<QString> validateConfig(QString path);
    // The decrypted content of the file.
    [[nodiscard]] QCoro::Task<QString> decryptConfig(QString path, QString ageSecretKey);
    // One message per proxy ("" for a valid one).
    [[nodiscard]] QCoro::Task<QList<QString>> validateProxies(QList<JsonMap> proxies);
    // One message per filter ("" for a valid one).
    [[nodiscard]] QCoro::Task<QList<QString>> validateFilters(QList<QString> filters);
    // The proxies the core reads from the file; none when it does not answer.
    [[nodiscard]] QCoro::Task<QList<JsonMap>> convertProxies(QString path);
    // One share link per proxy.
    [[nodiscard]] QCoro::Task<QList<QString>> encodeShareLinks(QList<JsonMap> proxies);
    // Per link, the proxies it holds.
    [[nodiscard]] QCoro::Task<QList<QList<JsonMap>>> decodeShareLinks(QList<QString> links);
    [[nodiscard]] QCoro::Task<QString> updateConfig(UpdateParams params);
    // The file parsed by the core, as it answered it (rules under "rule").
    [[nodiscard]] QCoro::Task<JsonMap> getConfig(QString path);
    // The rule set's entries as text.
    [[nodiscard]] QCoro::Task<QString> dumpRuleSet(QString path);
    [[nodiscard]] QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> compileRuleSet(QString name,
                                                                                                  QString url);
    [[nodiscard]] QCoro::Task<ProxiesData> getProxies();
    [[nodiscard]] QCoro::Task<ChangeProxyResult> changeProxy(ChangeProxyParams params);
    // `onlyStatisticsProxy`: leave out DIRECT traffic.
    [[nodiscard]] QCoro::Task<Traffic> getTraffic(bool onlyStatisticsProxy);
    [[nodiscard]] QCoro::Task<Traffic> getTotalTraffic(bool onlyStatisticsProxy);
    [[nodiscard]] QCoro::Task<> resetTraffic();
    [[nodiscard]] QCoro::Task<std::optional<Delay>> asyncTestDelay(QString testUrl, QString proxyName);
    [[nodiscard]] QCoro::Task<std::optional<OutboundIpResult>> outboundIp(OutboundIpParams params);
    [[nodiscard]] QCoro::Task<QList<ServiceCheckItem>> serviceCheck(ServiceCheckParams params);
    [[nodiscard]] QCoro::Task<QList<TrackerInfo>> getConnections();
    [[nodiscard]] QCoro::Task<qint64> getConnectionCount();
    [[nodiscard]] QCoro::Task<bool> closeConnections();
    [[nodiscard]] QCoro::Task<bool> resetConnections();
    [[nodiscard]] QCoro::Task<bool> closeConnection(QString id);
    [[nodiscard]] QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    [[nodiscard]] QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    [[nodiscard]] QCoro::Task<QString> updateGeoData(QString name);
    [[nodiscard]] QCoro::Task<QString> updateExternalProvider(QString name);
    [[nodiscard]] QCoro::Task<QString> sideLoadExternalProvider(QString data, QString providerName);
    [[nodiscard]] QCoro::Task<> startLog();
    [[nodiscard]] QCoro::Task<> stopLog();
    [[nodiscard]] QCoro::Task<bool> startListener();
    [[nodiscard]] QCoro::Task<bool> stopListener();
    [[nodiscard]] QCoro::Task<std::optional<CoreMemoryStats>> getMemoryStats();
    [[nodiscard]] QCoro::Task<bool> crash();
    [[nodiscard]] QCoro::Task<QString> setupConfig(SetupParams params);
    [[nodiscard]] QCoro::Task<QString> clearEffect(qint64 profileId);
    // True waits for the next route change; false cancels a wait.
    [[nodiscard]] QCoro::Task<std::optional<RouteSnapshot>> watchRoute(bool enable);

protected:
    // `invokeMethod` through the watch hook; a timed-out call gives null.
    [[nodiscard]] QCoro::Task<JsonValue> _invokeMethod(CoreMethod method, JsonValue arguments = {},
                                                       std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                                       CoreAnswerType answer = CoreAnswerType::any);
    // A text answer; none raises "no_response".
    [[nodiscard]] QCoro::Task<QString> _invokeMessage(JsonValue arguments, CoreMethod method);
    // No arguments, the answer ignored, a failure logged and not raised.
    [[nodiscard]] QCoro::Task<> _invokeUnobserved(CoreMethod method);

private:
    // A bool answer; none gives false.
    [[nodiscard]] QCoro::Task<bool> invokeBool(CoreMethod method, JsonValue arguments = JsonValue());
};
