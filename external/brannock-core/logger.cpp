/*
 * Turns log lines into `log` events on the event sink and maps the levels to and from their text
 * names.
 */
#include "external/brannock-core/logger.h"

#include "external/brannock-core/rpc.h"

#include <nlohmann/json.hpp>

namespace brannock {

LogLevel logLevelFromText(const QString &text)
{
    const QString t = text.toLower();
    if (t == u"debug")
        return LogLevel::debug;
    if (t == u"warning")
        return LogLevel::warning;
    if (t == u"error")
        return LogLevel::error;
    if (t == u"silent")
        return LogLevel::silent;
    // Unknown or empty text counts as info.
    return LogLevel::info;
}

const char *logLevelText(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::warning:
        return "warning";
    case LogLevel::error:
        return "error";
    case LogLevel::silent:
        return "silent";
    }
    return "info";
}

Logger::Logger(const EventSink &events)
    : _events(events)
{
}

void Logger::log(LogLevel level, const QString &text) const
{
    // The comparison relies on the enum's order: at warning, info is dropped and error passes.
    // Silent needs its own test, as a line logged at that level would otherwise pass.
    if (!_streaming || _level == LogLevel::silent || level < _level)
        return;
    _events.push("log", {{"LogLevel", logLevelText(level)}, {"Payload", text.toStdString()}});
}

} // namespace brannock
