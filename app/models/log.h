#pragma once

// One log line, from the core or from the application itself.

#include "app/foundation/base/log_level.h"
#include "app/foundation/records/record.h"

#include <memory>

// The current local time as "2024-05-01 07:03:09".
[[nodiscard]] QString logDateTime();

struct Log : Record<Log>
{
    LogLevel logLevel = LogLevel::info;
    QString payload;
    // When the line was made or received, in the form of `logDateTime`.
    QString dateTime = logDateTime();

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Log::logLevel, "logLevel", "LogLevel"),
            field(&Log::payload, "payload", "Payload"),
            // Stamped when read: the core's own time (if any) is not taken.
            field(&Log::dateTime, "dateTime").readWith(&stampedNow),
        };
    }
    static constexpr std::string_view typeName = "Log";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // The keys as the core writes them: "LogLevel", "Payload". A missing
    // level reads as info; an unknown one fails.
    [[nodiscard]] static Log fromJson(const Json &json);

    // A line of the application's own, stamped now. The logger's sink gets
    // the full line ("[APP] " and the message) and its level.
    [[nodiscard]] static Log app(const QString &payload, LogLevel level = LogLevel::info);

private:
    static QString stampedNow(const Json &) { return logDateTime(); }
};
REC_EXTERN(Log);

// Lines are held by shared pointer: the live list and the search texts
// tell lines apart by identity.
using LogPtr = std::shared_ptr<const Log>;
