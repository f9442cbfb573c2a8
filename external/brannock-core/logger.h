#pragma once

// The core's log: lines become `log` events while the app has asked for them
// (startLog), filtered by the configured level.

#include <QString>

namespace brannock {

class EventSink;

enum class LogLevel { debug, info, warning, error, silent };

[[nodiscard]] LogLevel logLevelFromText(const QString &text);
[[nodiscard]] const char *logLevelText(LogLevel level);

class Logger
{
public:
    explicit Logger(const EventSink &events);

    void setLevel(LogLevel level) { _level = level; }
    void setStreaming(bool on) { _streaming = on; }
    [[nodiscard]] bool streaming() const { return _streaming; }

    void log(LogLevel level, const QString &text) const;
    void debug(const QString &text) const { log(LogLevel::debug, text); }
    void info(const QString &text) const { log(LogLevel::info, text); }
    void warning(const QString &text) const { log(LogLevel::warning, text); }
    void error(const QString &text) const { log(LogLevel::error, text); }

private:
    const EventSink &_events;
    LogLevel _level = LogLevel::info;
    bool _streaming = false;
};

} // namespace brannock
