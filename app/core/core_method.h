#pragma once

// The methods of the core, the failure of a core call and the level at which
// callers log one.

#include "app/foundation/base/log_level.h"
#include "app/foundation/base/stack_trace.h"
#include "app/common/net/network_errors.h"
#include "app/foundation/records/json_value.h"

#include <QString>

#include <exception>
#include <stdexcept>

// Every method name of the core channel, in declared order; the wire name
// is the value's name. `message` only travels from the core to the app;
// `shutdown`, `probe` and `updateDns` are known but never sent.
enum class CoreMethod {
    message, initClash, getIsInit, forceGc, shutdown, validateConfig, decryptConfig, validateProxies,
    validateFilters, convertProxies, encodeShareLinks, decodeShareLinks, updateConfig, getConfig, dumpRuleSet,
    compileRuleSet, getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic, asyncTestDelay, probe,
    outboundIp, serviceCheck, getConnections, getConnectionCount, closeConnections, resetConnections,
    closeConnection, getExternalProviders, getExternalProvider, updateGeoData, updateExternalProvider,
    sideLoadExternalProvider, startLog, stopLog, startListener, stopListener, getMemoryStats, crash, setupConfig,
    clearEffect, updateDns, watchRoute,
};

constexpr auto enumTable(CoreMethod)
{
    return EnumTable<CoreMethod, 45>{"CoreMethod",
                                     {{
                                         {CoreMethod::message, "message"},
                                         {CoreMethod::initClash, "initClash"},
                                         {CoreMethod::getIsInit, "getIsInit"},
                                         {CoreMethod::forceGc, "forceGc"},
                                         {CoreMethod::shutdown, "shutdown"},
                                         {CoreMethod::validateConfig, "validateConfig"},
                                         {CoreMethod::decryptConfig, "decryptConfig"},
                                         {CoreMethod::validateProxies, "validateProxies"},
                                         {CoreMethod::validateFilters, "validateFilters"},
                                         {CoreMethod::convertProxies, "convertProxies"},
                                         {CoreMethod::encodeShareLinks, "encodeShareLinks"},
                                         {CoreMethod::decodeShareLinks, "decodeShareLinks"},
                                         {CoreMethod::updateConfig, "updateConfig"},
                                         {CoreMethod::getConfig, "getConfig"},
                                         {CoreMethod::dumpRuleSet, "dumpRuleSet"},
                                         {CoreMethod::compileRuleSet, "compileRuleSet"},
                                         {CoreMethod::getProxies, "getProxies"},
                                         {CoreMethod::changeProxy, "changeProxy"},
                                         {CoreMethod::getTraffic, "getTraffic"},
                                         {CoreMethod::getTotalTraffic, "getTotalTraffic"},
                                         {CoreMethod::resetTraffic, "resetTraffic"},
                                         {CoreMethod::asyncTestDelay, "asyncTestDelay"},
                                         {CoreMethod::probe, "probe"},
                                         {CoreMethod::outboundIp, "outboundIp"},
                                         {CoreMethod::serviceCheck, "serviceCheck"},
                                         {CoreMethod::getConnections, "getConnections"},
                                         {CoreMethod::getConnectionCount, "getConnectionCount"},
                                         {CoreMethod::closeConnections, "closeConnections"},
                                         {CoreMethod::resetConnections, "resetConnections"},
                                         {CoreMethod::closeConnection, "closeConnection"},
                                         {CoreMethod::getExternalProviders, "getExternalProviders"},
                                         {CoreMethod::getExternalProvider, "getExternalProvider"},
                                         {CoreMethod::updateGeoData, "updateGeoData"},
                                         {CoreMethod::updateExternalProvider, "updateExternalProvider"},
                                         {CoreMethod::sideLoadExternalProvider, "sideLoadExternalProvider"},
                                         {CoreMethod::startLog, "startLog"},
                                         {CoreMethod::stopLog, "stopLog"},
                                         {CoreMethod::startListener, "startListener"},
                                         {CoreMethod::stopListener, "stopListener"},
                                         {CoreMethod::getMemoryStats, "getMemoryStats"},
                                         {CoreMethod::crash, "crash"},
                                         {CoreMethod::setupConfig, "setupConfig"},
                                         {CoreMethod::clearEffect, "clearEffect"},
                                         {CoreMethod::updateDns, "updateDns"},
                                         {CoreMethod::watchRoute, "watchRoute"}
                                     }}};
}

// The error object of a failed core call, as the core sends it.
struct CoreMethodError
{
    QString code;
    QString message;
    JsonValue details;

    friend bool operator==(const CoreMethodError &, const CoreMethodError &) = default;
};

// A failed core call: the core's own error, or one of the codes the app
// raises itself ("transport_disconnected", "transport_error",
// "no_response", "empty_result"). Its text form is
// "CoreMethodException(<code>, <message>, <details>)".
class CoreMethodException : public std::runtime_error, public CoreRequestFailure, public StackCarrier
{
public:
    CoreMethodException(QString code, QString message, JsonValue details = {});
    explicit CoreMethodException(const CoreMethodError &error);

    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const JsonValue &details() const { return _details; }
    // True for the codes of a core that is merely not there.
    [[nodiscard]] bool isCoreUnavailable() const;
    [[nodiscard]] QString toString() const;

    // The code and message, and from details that are an object its
    // "reason" text and integer "statusCode".
    [[nodiscard]] Facts coreRequestFacts() const override;

private:
    QString _code;
    QString _message;
    JsonValue _details;
};

// The level for logging a failed core call: debug for a timeout and for a
// core that is unavailable, warning for everything else.
[[nodiscard]] LogLevel coreFailureLogLevel(const std::exception_ptr &error);
