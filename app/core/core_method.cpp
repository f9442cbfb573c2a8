/*
 * Turns a failed core call into text, facts for the user and a log level. The text is built once,
 * at construction, and kept by the `std::runtime_error` base. The code alone decides whether the
 * core counts as unavailable.
 */
#include "app/core/core_method.h"

#include "app/core/core_failures.h"

#include <nlohmann/json.hpp>

namespace {

std::string exceptionText(const QString &code, const QString &message, const JsonValue &details)
{
    // One multi-argument `arg` call, so a "%2" inside the core's message stays literal.
    return QStringLiteral("CoreMethodException(%1, %2, %3)").arg(code, message, details.toString()).toStdString();
}

} // namespace

// The base is initialised first, so the text is built before the moves empty the parameters.
CoreMethodException::CoreMethodException(QString code, QString message, JsonValue details)
    : std::runtime_error(exceptionText(code, message, details))
    , _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
{
}

CoreMethodException::CoreMethodException(const CoreMethodError &error)
    : CoreMethodException(error.code, error.message, error.details)
{
}

bool CoreMethodException::isCoreUnavailable() const
{
    return _code == QLatin1String("transport_disconnected") || _code == QLatin1String("transport_error");
}

QString CoreMethodException::toString() const
{
    return QString::fromStdString(what());
}

CoreRequestFailure::Facts CoreMethodException::coreRequestFacts() const
{
    Facts facts{.code = _code, .message = _message};
    const Json &details = _details.get();
    if (details.is_object()) {
        if (const auto reason = details.find("reason"); reason != details.end() && reason->is_string())
            facts.reason = QString::fromStdString(reason->get<std::string>());
        // 403 is taken; 403.0 or "403" leaves `statusCode` as it was.
        if (const auto status = details.find("statusCode"); status != details.end() && status->is_number_integer())
            facts.statusCode = status->get<qint64>();
    }
    return facts;
}

LogLevel coreFailureLogLevel(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined behaviour, so null is answered first.
    if (!error)
        return LogLevel::warning;
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutFailure &) {
        return LogLevel::debug;
    } catch (const CoreMethodException &e) {
        return e.isCoreUnavailable() ? LogLevel::debug : LogLevel::warning;
    } catch (...) {
        return LogLevel::warning;
    }
}
