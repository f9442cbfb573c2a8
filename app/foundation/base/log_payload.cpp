/*
 * Splits a log line into tag and payload, then tries two patterns in turn on the payload to find a
 * route. A line without a tag is returned whole and is not tested for a route. A tagged line that
 * fits neither pattern keeps its payload and has no route.
 */
#include "app/foundation/base/log_payload.h"

#include <QRegularExpression>

namespace log_payload_detail {

const QRegularExpression &tagPattern()
{
    // The dot also matches line breaks, so a payload of several lines stays whole.
    static const QRegularExpression pattern(QStringLiteral(R"(^\[([^\]]+)\] (.+)$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression &routePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^((?:\[[^\]]+\]|[^\s\[\]()]+):\d+|mihomo)(?:\((.*)\))? --> (\S+) )"
                       R"((?:(?:match (.+?)|(doesn't match any rule)) )?using (.+)$)"));
    return pattern;
}

const QRegularExpression &dialPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^dial (.+?) (?:\(match (.+?)\) )?((?:\[[^\]]+\]|[^\s\[\]()]+):\d+|mihomo))"
                       R"((?:\((.*)\))? --> (\S+) error: (.+)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

std::optional<LogRoute> routeOf(const QString &payload)
{
    if (const auto match = routePattern().match(payload); match.hasMatch()) {
        // Group 4 is set only by "match <rule>"; otherwise group 5 gives the fixed text, or an
        // empty one when no rule is named.
        const QString rule = match.hasCaptured(4) ? match.captured(4) : match.captured(5);
        return LogRoute{.source = match.captured(1),
                        .process = match.captured(2),
                        .destination = match.captured(3),
                        .rule = rule,
                        .outbound = match.captured(6)};
    }
    if (const auto match = dialPattern().match(payload); match.hasMatch()) {
        return LogRoute{.source = match.captured(3),
                        .process = match.captured(4),
                        .destination = match.captured(5),
                        .rule = match.captured(2),
                        .outbound = match.captured(1),
                        .error = match.captured(6)};
    }
    return std::nullopt;
}

} // namespace log_payload_detail

LogPayload LogPayload::parse(const QString &line)
{
    const auto match = log_payload_detail::tagPattern().match(line);
    if (!match.hasMatch())
        return {.payload = line};
    QString payload = match.captured(2);
    // Must run before the payload is moved into the result.
    auto route = log_payload_detail::routeOf(payload);
    return {.tag = match.captured(1), .payload = std::move(payload), .route = std::move(route)};
}
