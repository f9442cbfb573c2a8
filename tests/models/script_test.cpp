/*
 * Covers writing a Script to JSON, creating one, and the label helpers that work on a list of
 * scripts. The helpers treat labels differently: hasLabel compares them exactly as given, while
 * uniqueLabel trims first and then looks for a free name.
 */
#include "app/models/script.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// The time is fixed at the epoch in UTC, so the written JSON is the same on every machine and in
// every time zone.
Script scriptOf(qint64 id, const QString &label)
{
    return Script{.id = id, .label = label, .lastUpdateTime = QDateTime::fromSecsSinceEpoch(0, Qt::UTC)};
}

TEST(ScriptTest, JsonWriterHasEveryKeyInOrder)
{
    // The time has 120 milliseconds, which must be written with three digits as ".120".
    const Script script{
        .id = 42,
        .label = QStringLiteral("Rewrite"),
        .lastUpdateTime = QDateTime(QDate(2024, 5, 1), QTime(7, 3, 9, 120), Qt::UTC),
        .url = QStringLiteral("https://example.com/a.js"),
        .order = 3,
    };
    EXPECT_EQ(script.toJson().dump(), R"({"id":42,"label":"Rewrite","lastUpdateTime":"2024-05-01T07:03:09.120Z",)"
                                      R"("url":"https://example.com/a.js","order":3})");
    // Absent values are written as null and their keys kept. Whole seconds still get ".000".
    EXPECT_EQ(scriptOf(1, QStringLiteral("x")).toJson().dump(),
              R"({"id":1,"label":"x","lastUpdateTime":"1970-01-01T00:00:00.000Z","url":null,"order":null})");
}

TEST(ScriptTest, CreateGivesAFreshScriptWrittenNow)
{
    // The two clock readings enclose both creations. Checking the first script against the lower
    // bound and the second against the upper one is enough, as they are created in that order.
    const QDateTime before = QDateTime::currentDateTime();
    const Script local = Script::create(QStringLiteral("Local"));
    const Script remote = Script::create(QStringLiteral("Remote"), QStringLiteral("https://example.com/s.js"));
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_NE(local.id, remote.id);
    EXPECT_EQ(local.label, QStringLiteral("Local"));
    EXPECT_FALSE(local.url);
    EXPECT_EQ(remote.url, QStringLiteral("https://example.com/s.js"));
    EXPECT_FALSE(remote.order);
    EXPECT_LE(before, local.lastUpdateTime);
    EXPECT_LE(remote.lastUpdateTime, after);
    // A new script holds local time, unlike the UTC times built in the writer test.
    EXPECT_EQ(local.lastUpdateTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(scriptOf(123, QString()).updatingKey(), QStringLiteral("script_123"));
}

TEST(ScriptTest, HasLabelComparesExactlyAndSkipsTheExceptedScript)
{
    const QList<Script> scripts{scriptOf(1, QStringLiteral("Alpha")), scriptOf(2, QStringLiteral("Beta"))};
    // The exception is matched by id and not by label. Script 1 passed under the name "renamed"
    // still hides the stored Alpha, whereas excepting script 2 leaves Alpha taken.
    const struct
    {
        QString label;
        std::optional<Script> except;
        bool expected;
    } cases[] = {
        {QStringLiteral("Alpha"), std::nullopt, true},
        {QStringLiteral("alpha"), std::nullopt, false},
        {QStringLiteral(" Alpha"), std::nullopt, false},
        {QStringLiteral("Alpha"), scriptOf(1, QStringLiteral("renamed")), false},
        {QStringLiteral("Alpha"), scriptOf(2, QStringLiteral("Beta")), true},
        {QStringLiteral("Gamma"), std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScriptsExt::hasLabel(scripts, c.label, c.except), c.expected) << c.label.toStdString();
}

TEST(ScriptTest, UniqueLabelAvoidsEveryScriptOfTheList)
{
    // " Alpha " is trimmed to a label in use, and Alpha(1) is taken as well, so the count goes on
    // to 2. A blank label takes the fallback name, and a free label is returned as it is.
    const QList<Script> scripts{scriptOf(1, QStringLiteral("Alpha")), scriptOf(2, QStringLiteral("Alpha(1)"))};
    EXPECT_EQ(ScriptsExt::uniqueLabel(scripts, QStringLiteral(" Alpha "), QStringLiteral("Script")),
              QStringLiteral("Alpha(2)"));
    EXPECT_EQ(ScriptsExt::uniqueLabel(scripts, QStringLiteral("  "), QStringLiteral("Script")),
              QStringLiteral("Script"));
    EXPECT_EQ(ScriptsExt::uniqueLabel(scripts, QStringLiteral("Beta"), QStringLiteral("Script")),
              QStringLiteral("Beta"));
}

} // namespace
