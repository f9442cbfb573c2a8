// The icon sets page's pure rules: the rows with cover, count chip and
// menu, the local name rule, what a remote set's options come to, the
// delete question, and the preview's title and search.

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/views/config/icon_sets/icon_sets_content.h"

#include <gtest/gtest.h>

namespace iconsetscontenttest {

using namespace iconsetspage;

namespace {

// Loads the English texts before each test, because the expectations below are English literals.
class IconSetsContentTest : public ::testing::Test
{
protected:
    void SetUp() override { AppLocalizations::load(Locale(QStringLiteral("en"))); }
    const AppLocalizations &texts() const { return currentAppLocalizations(); }
};

IconSetIcon icon(const QString &name)
{
    return {.name = name, .url = QStringLiteral("https://icons.test/") + name};
}

// An empty url makes the set local. The icons are named i0.png, i1.png and so on, and a count of 0
// leaves the list empty, which is the case without a cover.
IconSet setOf(qint64 id, const QString &name, const QString &url, qsizetype count)
{
    IconSet set{.id = id, .name = name, .url = url};
    for (qsizetype i = 0; i < count; ++i)
        set.icons.append(icon(QStringLiteral("i%1.png").arg(i)));
    return set;
}

// Keeps the order of the entries, so comparing the result checks a menu's order as well as its
// contents.
QStringList labels(const QList<ResourceMenuEntry> &entries)
{
    QStringList out;
    for (const ResourceMenuEntry &entry : entries)
        out.append(entry.label);
    return out;
}

QStringList namesOf(const QList<IconSetIcon> &icons)
{
    QStringList out;
    for (const IconSetIcon &i : icons)
        out.append(i.name);
    return out;
}

} // namespace

TEST_F(IconSetsContentTest, RowsShowCoverCountKindAndMenu)
{
    // The URL alone decides between "Remote" with a Sync entry and "Local" without one. The cover
    // is the URL of the first icon, empty when there is none, and the chip shortens large counts:
    // 1200 becomes "1.2K", while 0 is still shown.
    const struct
    {
        IconSet set;
        QString chip;
        QString subtitle;
        QString cover;
        QStringList menu;
    } cases[] = {
        {setOf(1, QStringLiteral("Flags"), QStringLiteral("https://h.test/f.json"), 3), QStringLiteral("3"),
         QStringLiteral("Remote"), QStringLiteral("https://icons.test/i0.png"), {"Sync", "Options", "Delete"}},
        {setOf(2, QStringLiteral("Mine"), QString(), 1200), QStringLiteral("1.2K"), QStringLiteral("Local"),
         QStringLiteral("https://icons.test/i0.png"), {"Options", "Delete"}},
        {setOf(3, QStringLiteral("Empty"), QString(), 0), QStringLiteral("0"), QStringLiteral("Local"), QString(),
         {"Options", "Delete"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.name.toStdString());
        // One set is passed at a time, so the single row that comes back must be its own.
        const ResourceListContent list = listContent(IconSetsContent{.sets = {c.set}, .loaded = true}, texts());
        ASSERT_EQ(list.rows.size(), 1);
        const ResourceListRow &row = list.rows.first();
        EXPECT_EQ(row.title, c.set.name);
        EXPECT_EQ(row.chip, c.chip);
        EXPECT_EQ(row.subtitle, c.subtitle);
        EXPECT_EQ(row.iconUrl, c.cover);
        EXPECT_EQ(row.trailing, ResourceTrailing::disclosure);
        EXPECT_EQ(labels(row.menu), c.menu);
        // Delete closes each of these menus, so the last entry is the one that must be marked as
        // dangerous.
        EXPECT_TRUE(row.menu.last().danger);
    }
}

TEST_F(IconSetsContentTest, ThePageFrame)
{
    // The content is loaded but holds no sets, so what is checked here belongs to the page itself
    // and not to a row.
    const ResourceListContent list = listContent(IconSetsContent{.loaded = true}, texts());
    EXPECT_EQ(list.title, QStringLiteral("Icon sets"));
    EXPECT_EQ(list.emptyText, QStringLiteral("No Icon sets yet"));
    EXPECT_EQ(list.illustration, NullStatusIllustration::icons);
    EXPECT_EQ(labels(list.addEntries), (QStringList{"Import from URL", "Import from file"}));
    EXPECT_FALSE(resourcelist::offersSort(list));
}

TEST_F(IconSetsContentTest, NamesAndTheDeleteQuestion)
{
    // The result is the error text, or nullopt when the name is accepted. Spaces and tabs alone
    // count as empty, while " Flags " passes in spite of its padding.
    EXPECT_EQ(validateName(QStringLiteral("  \t"), texts()), QStringLiteral("Name cannot be empty"));
    EXPECT_EQ(validateName(QStringLiteral(" Flags "), texts()), std::nullopt);
    EXPECT_EQ(deleteQuestion(setOf(1, QStringLiteral("Flags"), QString(), 0), texts()),
              QStringLiteral("Are you sure you want to delete this Flags?"));
}

TEST_F(IconSetsContentTest, RemoteOptionsRenameAtOnceOrDownloadAgain)
{
    // copyWith changes a copy, so set keeps its name and URL and can be the starting point of each
    // case. The two copies are what a download should be asked for, with and without a new name.
    const IconSet set = setOf(1, QStringLiteral("Flags"), QStringLiteral("https://h.test/f.json"), 2);
    const IconSet moved = set.copyWith([](IconSet &s) {
        s.name = QStringLiteral("New");
        s.url = QStringLiteral("https://h.test/g.json");
    });
    const IconSet movedKeepingName = set.copyWith([](IconSet &s) { s.url = QStringLiteral("https://h.test/g.json"); });
    // The URL decides the outcome. If it is unchanged, a Rename carries just the name; if it
    // differs, a Resync carries the whole changed set. Both inputs are trimmed, and a blank name
    // falls back to the present one, so an empty name with the old URL gives Rename "Flags".
    const struct
    {
        QString name;
        QString url;
        std::variant<Rename, Resync> change;
    } cases[] = {
        {QStringLiteral(" New "), set.url, Rename{QStringLiteral("New")}},
        {QString(), set.url, Rename{QStringLiteral("Flags")}},
        {QStringLiteral("New"), QStringLiteral(" https://h.test/g.json "), Resync{moved}},
        {QStringLiteral("  "), QStringLiteral("https://h.test/g.json"), Resync{movedKeepingName}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + u'|' + c.url).toStdString());
        // Variants are equal only if they hold the same alternative, so this also catches a Rename
        // where a Resync was due.
        EXPECT_EQ(remoteOptions(set, c.name, c.url), c.change);
    }
}

TEST_F(IconSetsContentTest, ThePreviewSearchesTheLabelsOfTheSetInOrder)
{
    IconSet set = setOf(7, QStringLiteral("Flags"), QString(), 0);
    // The third name has its words in reverse order and in capitals, to show that neither affects
    // a match.
    set.icons = {icon(QStringLiteral("flag_united_kingdom.png")), icon(QStringLiteral("flag_united_states.png")),
                 icon(QStringLiteral("Kingdom_United.svg")), icon(QStringLiteral("flag_japan.png"))};
    const IconSetPreviewContent content = previewOf(set);
    EXPECT_EQ(set.icons.first().label(), QStringLiteral("flag united kingdom"));
    EXPECT_EQ(previewTitle(content, texts()), QStringLiteral("Flags"));
    // Matches come in the order of the set, not by quality. The double space in "UNITED  States"
    // adds no empty word, and "png" finds nothing because the search reads the label, from which
    // the extension is dropped.
    const struct
    {
        QString query;
        QStringList shown;
    } cases[] = {
        {QString(), {"flag_united_kingdom.png", "flag_united_states.png", "Kingdom_United.svg", "flag_japan.png"}},
        {QStringLiteral("united kingdom"), {"flag_united_kingdom.png", "Kingdom_United.svg"}},
        {QStringLiteral("UNITED  States"), {"flag_united_states.png"}},
        {QStringLiteral("png"), {}},
        {QStringLiteral("france"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(namesOf(shownIcons(content, SearchQuery(c.query))), c.shown);
        // The grid's items: each shown icon's URL with its own label.
        QList<IconGridItem> expected;
        for (const IconSetIcon &shown : shownIcons(content, SearchQuery(c.query)))
            expected.append({.url = shown.url, .label = shown.label()});
        // The grid is built from indexes into the content's icons, while the expected items come
        // from the icons themselves, so the two ways of searching must agree for the same query.
        EXPECT_EQ(gridItemsOf(content, shownIndexes(content, SearchQuery(c.query))), expected);
    }

    // nullopt stands for a set that is no longer there: the title becomes the general one, and the
    // search has nothing to go through.
    const IconSetPreviewContent gone = previewOf(std::nullopt);
    EXPECT_EQ(previewTitle(gone, texts()), QStringLiteral("Icon sets"));
    EXPECT_TRUE(shownIcons(gone, SearchQuery()).isEmpty());
}

} // namespace iconsetscontenttest
