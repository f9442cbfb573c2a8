// The scripts page's pure rules: the rows and their menus (none while a
// script downloads), the start template, the name rule, the labels of
// imports and the delete question.

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/views/config/scripts/scripts_content.h"

#include <gtest/gtest.h>

namespace scriptscontenttest {

using namespace scriptspage;

namespace {

// Every expected string below is English, so the fixture loads that locale before each test. The
// page rules are then called as plain functions on hand-built values, with no database, container
// or widget behind them.
class ScriptsContentTest : public ::testing::Test
{
protected:
    void SetUp() override { AppLocalizations::load(Locale(QStringLiteral("en"))); }
    const AppLocalizations &texts() const { return currentAppLocalizations(); }

    // Leaving out the url makes a local script, and giving one makes it remote; the row cases
    // below turn on this alone. The fixed time keeps the comparison of the row's update time
    // exact.
    static Script named(qint64 id, const QString &label, std::optional<QString> url = std::nullopt)
    {
        return Script{.id = id, .label = label, .lastUpdateTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4)),
                      .url = std::move(url)};
    }
};

// Reduces menu entries to their texts in order, so one comparison checks the presence, wording and
// order of a menu.
QStringList labels(const QList<ResourceMenuEntry> &entries)
{
    QStringList out;
    for (const ResourceMenuEntry &entry : entries)
        out.append(entry.label);
    return out;
}

} // namespace

TEST_F(ScriptsContentTest, TheTemplateIsThreeLinesWithoutAFinalBreak)
{
    EXPECT_EQ(startTemplate(), QStringLiteral("const main = (config) => {\n  return config;\n}"));
    // 26 characters, a break, 16 characters, a break and the closing brace make 45; a final break
    // would give 46.
    EXPECT_EQ(startTemplate().size(), 45);
}

TEST_F(ScriptsContentTest, RowsAndMenusByKindAndDownload)
{
    const Script local = named(1, QStringLiteral("a very long label that is cut on one line"));
    const Script remote = named(2, QStringLiteral("remote"), QStringLiteral("https://host.test/r.js"));
    const struct
    {
        Script script;
        bool updating;
        QString subtitle;
        QStringList menu;
    } cases[] = {
        {local, false, QStringLiteral("Local"), {"Edit", "Delete"}},
        {remote, false, QStringLiteral("Remote"), {"Edit", "URL", "Sync", "Delete"}},
        {remote, true, QStringLiteral("Remote"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script.label.toStdString() + (c.updating ? " updating" : ""));
        ScriptsContent content{.scripts = {c.script}, .loaded = true};
        // The download state is kept beside the scripts, as a set of ids, so the same remote
        // script can serve as both an idle and a syncing case.
        if (c.updating)
            content.updating.insert(c.script.id);
        const ResourceListContent list = listContent(content, texts());
        // Fatal on purpose, since first() below needs a row to exist.
        ASSERT_EQ(list.rows.size(), 1);
        const ResourceListRow &row = list.rows.first();
        EXPECT_EQ(row.title, c.script.label);
        EXPECT_EQ(row.chip, std::nullopt) << "the label alone";
        EXPECT_EQ(row.iconUrl, std::nullopt) << "no leading element";
        EXPECT_EQ(row.subtitle, c.subtitle);
        EXPECT_EQ(row.trailing, ResourceTrailing::updateTime);
        EXPECT_EQ(row.lastUpdate, c.script.lastUpdateTime);
        EXPECT_EQ(row.updating, c.updating);
        EXPECT_EQ(labels(row.menu), c.menu);
        // The syncing case has an empty menu, on which last() must not be called.
        if (!row.menu.isEmpty())
            EXPECT_TRUE(row.menu.last().danger) << "Delete in the error colour";
    }
}

TEST_F(ScriptsContentTest, ThePageFrame)
{
    // Loaded but without scripts, so the empty text and illustration describe a list known to be
    // empty.
    const ResourceListContent list = listContent(ScriptsContent{.loaded = true}, texts());
    EXPECT_EQ(list.title, QStringLiteral("Script"));
    EXPECT_EQ(list.emptyText, QStringLiteral("No Script yet"));
    EXPECT_EQ(list.illustration, NullStatusIllustration::scripts);
    EXPECT_EQ(labels(list.addEntries), (QStringList{"Start from scratch", "Import from URL", "Import from file"}));
    EXPECT_FALSE(resourcelist::offersSort(list));
}

// Names are compared trimmed and case-sensitively: " other " clashes with "other", while "Other"
// is free. Passing the edited script as the exception lets it keep its own name, so "mine" passes
// with it and fails without it. A text of spaces alone counts as empty.
TEST_F(ScriptsContentTest, TheNameRuleLeavesTheEditedScriptOut)
{
    const Script mine = named(1, QStringLiteral("mine"));
    const Script other = named(2, QStringLiteral("other"));
    const QList<Script> scripts{mine, other};
    const struct
    {
        QString text;
        std::optional<Script> except;
        std::optional<QString> error;
    } cases[] = {
        {QStringLiteral("   "), std::nullopt, QStringLiteral("Name cannot be empty")},
        {QStringLiteral(" other "), mine, QStringLiteral("Name already exists")},
        {QStringLiteral("mine"), mine, std::nullopt},
        {QStringLiteral("mine"), std::nullopt, QStringLiteral("Name already exists")},
        {QStringLiteral("Other"), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(validateName(c.text, scripts, c.except, texts()), c.error);
    }
}

// A file name loses its extension to become the label, and a label already taken gets a number:
// "main.js" gives "main", which exists, so the result is "main(1)". Without a file name the label
// falls back to "Script", taken here too, hence "Script(1)".
TEST_F(ScriptsContentTest, ImportLabelsFromFileAndUrlNames)
{
    const QList<Script> scripts{named(1, QStringLiteral("main")), named(2, QStringLiteral("Script"))};
    const struct
    {
        QString url;
        QString fileName;
        QString label;
    } cases[] = {
        {QStringLiteral("https://host.test/lib/"), QStringLiteral("lib"), QStringLiteral("lib")},
        {QStringLiteral("https://host.test/a/main.js?x=1"), QStringLiteral("main.js"), QStringLiteral("main(1)")},
        {QStringLiteral("http://host.test"), QString(), QStringLiteral("Script(1)")},
        {QStringLiteral("https://host.test///"), QString(), QStringLiteral("Script(1)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The query is dropped and a trailing slash ignored, so "/lib/" yields "lib"; an address
        // with no path, or only slashes, yields an empty name.
        EXPECT_EQ(urlFileName(c.url), c.fileName);
        // Takes the expected file name, not the result of the call above, so a fault in one rule
        // doesn't show up as a failure of the other.
        EXPECT_EQ(importLabel(scripts, c.fileName, texts()), c.label);
    }
    // With no scripts stored nothing can clash, so both labels stay without a number.
    EXPECT_EQ(importLabel({}, QStringLiteral("main.js"), texts()), QStringLiteral("main"));
    EXPECT_EQ(importLabel({}, QString(), texts()), QStringLiteral("Script"));
}

TEST_F(ScriptsContentTest, TheDeleteQuestionNamesTheKind)
{
    EXPECT_EQ(deleteQuestion(texts()), QStringLiteral("Are you sure you want to delete this Script?"));
}

} // namespace scriptscontenttest
