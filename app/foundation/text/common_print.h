#pragma once

#include "app/foundation/base/log_level.h"

#include <QString>

#include <exception>
#include <functional>

// The process-wide logger. Every line goes to standard output at once, and,
// once start-up has attached the in-app log list, into that list as well.
// Logging never raises and never blocks on the event loop.
class CommonPrint
{
public:
    // Receives the full line ("[APP] " + message) with its level.
    using Sink = std::function<void(LogLevel level, const QString &line)>;
    using ConsoleWriter = std::function<void(const QString &line)>;

    void log(const QString &message, LogLevel level = LogLevel::info);

    // Start-up attaches the in-app log list once it exists; lines logged
    // before that reach the console only. Lines logged off the event-loop
    // thread reach the sink through the event loop, in order.
    void attach(Sink sink);
    void detach();
    [[nodiscard]] bool isAttached() const;

    // Replaces the console output (tests read the lines this way); returns
    // the writer that was in place.
    ConsoleWriter setConsoleWriter(ConsoleWriter writer);

private:
    friend CommonPrint &commonPrint();
    CommonPrint() = default;

    Sink _sink;
    ConsoleWriter _console;
};

CommonPrint &commonPrint();

// Failures that have a shorter form for log lines than their text form
// (the HTTP client's failures: type name and kind).
class CompactDescribable
{
public:
    virtual ~CompactDescribable() = default;
    [[nodiscard]] virtual QString compactText() const = 0;
};

// The one-line text of a failure for log lines.
[[nodiscard]] QString compactError(const std::exception &error);
[[nodiscard]] QString compactError(const std::exception_ptr &error);
