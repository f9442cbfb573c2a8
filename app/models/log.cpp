/*
 * Builds log lines from JSON or from the application's own text.
 */
#include "app/models/log.h"

#include "app/foundation/text/date_helpers.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Log);

QString logDateTime()
{
    return DateTimeExtension::showFull(QDateTime::currentDateTime());
}

REC_JSON_WRITERS(Log)

Log Log::fromJson(const Json &json)
{
    return rec::readJson<Log>(json);
}

Log Log::app(const QString &payload, LogLevel level)
{
    // `dateTime` is not named, so its member default stamps the line.
    return Log{.logLevel = level, .payload = payload};
}
