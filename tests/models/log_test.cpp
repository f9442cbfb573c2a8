/*
 * Exercises Log on three paths: read from JSON, written back as JSON and text, and built from
 * lines that the shared logger hands to an attached sink. Reading puts the current time into the
 * record, so a result can't be compared with a constant until its time has been bracketed between
 * two clock readings or cleared.
 */
#include "app/models/log.h"
#include "tests/models/read_case_support.h"
#include "tests/models/record_test_support.h"

#include <QRegularExpression>

namespace {

// Checks the shape only, so 2024-99-99 99:99:99 would pass as well.
bool isLogTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return form.match(text).hasMatch();
}

TEST(Log, ReadsTheCoresKeysAndStampsTheTimeOfReading)
{
    // Fields of fixed width, ordered from year to second, make plain string comparison
    // chronological. The stored 2001 time would fall before this lower bound.
    const QString before = logDateTime();
    const Log line =
        Log::fromJson(Json::parse(R"({"LogLevel":"warning","Payload":"x","dateTime":"2001-01-01 00:00:00"})"));
    const QString after = logDateTime();
    EXPECT_EQ(line.logLevel, LogLevel::warning);
    EXPECT_EQ(line.payload, QStringLiteral("x"));
    EXPECT_TRUE(isLogTime(line.dateTime)) << line.dateTime.toStdString();
    EXPECT_TRUE(before <= line.dateTime && line.dateTime <= after) << line.dateTime.toStdString();

    // Clears the time after each read, because the expected rows carry an empty one.
    const auto read = [](const Json &json) { return Log::fromJson(json).copyWith([](Log &l) { l.dateTime.clear(); }); };
    // A missing or null level gives the default, and so do keys in the wrong case, which count as
    // absent. A level name that is unknown or in the wrong case makes the read fail.
    expectReads<Log>(
        {
            {R"({"Payload":"p"})", Log{.payload = "p", .dateTime = ""}},
            {R"({"LogLevel":null,"Payload":"p"})", Log{.payload = "p", .dateTime = ""}},
            {R"({"LogLevel":"silent"})", Log{.logLevel = LogLevel::silent, .dateTime = ""}},
            {R"({"logLevel":"error","payload":"p"})", Log{.dateTime = ""}},
            {R"({"LogLevel":"fatal","Payload":"p"})", std::nullopt},
            {R"({"LogLevel":"Error","Payload":"p"})", std::nullopt},
            {R"({"Payload":7})", std::nullopt},
        },
        read);
}

TEST(Log, WritesTheHeldTimeAndShowsTheExportLine)
{
    const Log line{.logLevel = LogLevel::error, .payload = "boom", .dateTime = "2024-05-01 07:03:09"};
    EXPECT_EQ(line.toJson().dump(), R"({"LogLevel":"error","Payload":"boom","dateTime":"2024-05-01 07:03:09"})");
    EXPECT_EQ(line.toString(),
              QStringLiteral("Log(logLevel: LogLevel.error, payload: boom, dateTime: 2024-05-01 07:03:09)"));
    EXPECT_TRUE(isLogTime(Log{}.dateTime));
}

TEST(Log, AppLinesFromTheLoggerSink)
{
    const LogCapture console;
    QList<Log> lines;
    // The sink holds a reference to lines and must be detached before that list goes out of scope.
    // Detaching ahead of the ASSERT also covers its early return.
    commonPrint().attach([&](LogLevel level, const QString &text) { lines.append(Log::app(text, level)); });
    commonPrint().log(QStringLiteral("started"));
    commonPrint().log(QStringLiteral("core failed"), LogLevel::error);
    commonPrint().detach();

    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].logLevel, LogLevel::info);
    EXPECT_EQ(lines[0].payload, QStringLiteral("[APP] started"));
    EXPECT_EQ(lines[1].logLevel, LogLevel::error);
    EXPECT_EQ(lines[1].payload, QStringLiteral("[APP] core failed"));
    EXPECT_TRUE(isLogTime(lines[1].dateTime));
    EXPECT_EQ(Log::app(QStringLiteral("p")).logLevel, LogLevel::info);
}

} // namespace
