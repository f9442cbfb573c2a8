#include "app/common/net/release_changelog.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

const QString kDocument =
    QStringLiteral(R"({"schemaVersion":2,"versions":[{"version":"2.0.0","tag":"v2.0.0","groups":[)"
                   R"({"type":"feat","entries":[{"id":"1","text":"New"}]}]},{"version":"1.0.0","tag":"v1.0.0"}]})");

QString block(const QString &json)
{
    return QStringLiteral("<!-- brannock:changelog:json") + json + QStringLiteral("-->");
}

TEST(ReleaseChangelogTest, BlockBoundaries)
{
    const struct
    {
        const char *name;
        std::optional<QString> notes;
        bool found;
    } cases[] = {
        {"no notes", std::nullopt, false},
        {"no marker", QStringLiteral("- Fixed things\n") + kDocument, false},
        {"marker without end", QStringLiteral("<!-- brannock:changelog:json") + kDocument, false},
        {"end only before the marker", QStringLiteral("--><!-- brannock:changelog:json") + kDocument, false},
        {"another comment's marker", QStringLiteral("<!-- changelog:json") + kDocument + QStringLiteral("-->"), false},
        {"the block alone", block(kDocument), true},
        {"text and line breaks around it",
         QStringLiteral("## Notes\n- one\n") + block(QStringLiteral("\n") + kDocument + QStringLiteral("\n")) +
             QStringLiteral("\ntrailing <!-- other --> -->"),
         true},
        {"an earlier comment", QStringLiteral("<!-- hello -->") + block(kDocument), true},
    };
    for (const auto &c : cases) {
        LogCapture log;
        const auto version = parseReleaseChangelog(c.notes);
        EXPECT_EQ(version.has_value(), c.found) << c.name;
        EXPECT_TRUE(log.lines().isEmpty()) << c.name;
        if (version) {
            EXPECT_EQ(version->version, QStringLiteral("2.0.0")) << c.name;
            EXPECT_EQ(version->visibleGroups().size(), 1) << c.name;
        }
    }
}

TEST(ReleaseChangelogTest, UnusableDocumentsAreLoggedAndGiveNothing)
{
    const struct
    {
        const char *name;
        QString json;
        const char *logged; // nullptr: nothing logged
    } cases[] = {
        {"schema 1", QStringLiteral(R"({"schemaVersion":1,"versions":[{"version":"1","tag":"v1"}]})"),
         "changelog schema 1 is not supported"},
        {"no schema", QStringLiteral(R"({"versions":[{"version":"1","tag":"v1"}]})"),
         "changelog schema 0 is not supported"},
        {"no versions", QStringLiteral(R"({"schemaVersion":2,"versions":[]})"), nullptr},
        {"entry without id",
         QStringLiteral(R"({"schemaVersion":2,"versions":[{"version":"1","tag":"v1","groups":[{"entries":[{}]}]}]})"),
         "changelog decode failed "},
        {"not JSON", QStringLiteral("{schemaVersion: 2}"), "changelog decode failed "},
        {"not an object", QStringLiteral("[2]"), "changelog decode failed "},
        // The first "-->" after the marker ends the block, even inside a JSON text.
        {"end inside a text",
         QStringLiteral(R"({"schemaVersion":2,"versions":[{"version":"1","tag":"v1","groups":[{"type":"fix","entries":)"
                        R"([{"id":"x","text":"a --> b"}]}]}]})"),
         "changelog decode failed "},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_FALSE(parseReleaseChangelog(block(c.json))) << c.name;
        if (!c.logged) {
            EXPECT_TRUE(log.lines().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_TRUE(log.lines().first().contains(QLatin1String(c.logged))) << log.lines().first().toStdString();
    }
}

} // namespace
