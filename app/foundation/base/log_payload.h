#pragma once

// A log line of the proxy core split into its tag and payload, with the
// route of a connection when the payload describes one, so the logs page can
// show destination, rule, outbound and error apart.

#include <QString>

#include <optional>

// The fields a route line carries; the empty text for those it does not.
struct LogRoute
{
    QString source;      // address with port ("[::1]:5000"), or "mihomo" for the core's own connections
    QString process;     // the process name the core attached in parentheses
    QString destination; // target address with port
    QString rule;        // the rule that matched, or "doesn't match any rule"
    QString outbound;    // the proxy chain used, or the one dialled when the dial failed
    QString error;       // the error of a failed dial

    friend bool operator==(const LogRoute &, const LogRoute &) = default;
};

struct LogPayload
{
    QString tag;     // the leading "[...]" without its brackets; empty without one
    QString payload; // the rest after the tag and one space; the whole line without a tag
    std::optional<LogRoute> route;

    // Recognises "<source>(<process>) --> <destination> match <rule> using
    // <outbound>" and "dial <outbound> (match <rule>) <source>(<process>) -->
    // <destination> error: <error>" after a tag; any other line has no route.
    [[nodiscard]] static LogPayload parse(const QString &line);

    friend bool operator==(const LogPayload &, const LogPayload &) = default;
};
