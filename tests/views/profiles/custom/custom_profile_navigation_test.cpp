// Where the custom-profile editor leads and how it is reached: its tiles
// and the More rows open their entries (the next sheet page inside a
// sheet, a page elsewhere, the plain frame while an entry is not filled),
// and the entries of "Add profile", the profile card and the dashboard
// open the editor.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/common/tasks/timer_source.h"
#include "app/views/profiles/add_profile_view.h"
#include "app/views/profiles/custom/custom_overview.h"
#include "app/views/profiles/custom/more_sections_view.h"
#include "app/views/profiles/profile_commands.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "tests/views/profiles/profiles_test_support.h"

#include <QTest>

namespace customprofilenavigationtest {

using namespace customprofiletest;
using customprofile::Tile;

constexpr qint64 kId = 61;

// A blank test page named after its entry and profile.
ProfilePageFactory testPage(const QString &name)
{
    return [name](QWidget *parent, qint64 id) {
        auto *page = new QWidget(parent);
        page->setObjectName(name + u':' + QString::number(id));
        page->setMinimumSize(200, 200);
        return page;
    };
}

// Every entry the editor opens, as test pages; the providers left empty.
void fillTestPages(Routes &table)
{
    fillCustomProfileRoutes(table);
    table.customProfile.rules = testPage(QStringLiteral("rules"));
    table.customProfile.providers = {};
    table.customProfile.dialers = testPage(QStringLiteral("dialers"));
    table.profile.dns = testPage(QStringLiteral("dns"));
    table.profile.ntp = testPage(QStringLiteral("ntp"));
    table.profile.sniffer = testPage(QStringLiteral("sniffer"));
    table.profile.tun = testPage(QStringLiteral("tun"));
}

class CustomProfileNavigationTest : public CustomProfileTest
{
protected:
    void tap(Tile tile)
    {
        OverviewTile *found = nullptr;
        for (OverviewTile *t : view->overview()->grid()->tiles())
            if (t->content().tile == tile)
                found = t;
        ASSERT_NE(found, nullptr);
        QTest::mouseClick(found->card(), Qt::LeftButton, Qt::NoModifier, found->card()->rect().center());
        settle();
    }
    // The page on top of `nav`: its own widget, or the one it wraps.
    [[nodiscard]] static QWidget *topPage(ui::Navigator *nav)
    {
        ui::Route *route = nav ? nav->currentRoute() : nullptr;
        return route ? route->page() : nullptr;
    }
    [[nodiscard]] static QString topName(ui::Navigator *nav)
    {
        QWidget *page = topPage(nav);
        if (!page)
            return {};
        if (!page->objectName().isEmpty() && page->objectName().contains(u':'))
            return page->objectName();
        for (QWidget *child : page->findChildren<QWidget *>())
            if (child->objectName().contains(u':'))
                return child->objectName();
        return {};
    }
    // The navigator of the sheet the editor lies in.
    [[nodiscard]] ui::Navigator *sheetNavigator() const { return ui::Navigator::of(view); }
};

TEST_F(CustomProfileNavigationTest, TilesOpenTheNextSheetPageInASheetAndAPageElsewhere)
{
    storeCustom(customProfile(kId, QStringLiteral("Mine")));
    openScene(QSize(400, 800), &fillTestPages);

    openSheet(kId);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isNew());
    ui::Navigator *inSheet = sheetNavigator();
    ASSERT_NE(inSheet, nullptr);
    EXPECT_TRUE(inSheet->isSheetPagesNavigator());
    tap(Tile::rules);
    EXPECT_EQ(topName(inSheet), QStringLiteral("rules:61"));
    EXPECT_EQ(navigator->routes().size(), 2u) << "the sheet alone over the first page";
    inSheet->pop();
    settle();
    closeScene();

    openScene(QSize(400, 800), &fillTestPages);
    openPage(kId);
    tap(Tile::dns);
    EXPECT_EQ(topName(navigator), QStringLiteral("dns:61"));
    navigator->pop();
    settle();

    // The providers are not filled: the plain frame with the tile's title.
    tap(Tile::providers);
    auto *frame = dynamic_cast<CommonScaffold *>(topPage(navigator));
    if (!frame)
        frame = descendantOf<CommonScaffold>(topPage(navigator));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->accessibleName(), QStringLiteral("External resources"));
    navigator->pop();
    settle();

    // More opens its screen, whose rows open their entries.
    tap(Tile::more);
    auto *more = dynamic_cast<MoreSectionsView *>(topPage(navigator));
    if (!more)
        more = descendantOf<MoreSectionsView>(topPage(navigator));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->profileId(), kId);
    const QList<ListItem *> rows = descendantsOf<ListItem>(more);
    ASSERT_EQ(rows.size(), 4);
    const QStringList expected{"dialers:61", "ntp:61", "sniffer:61", "tun:61"};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows.at(i)->tap();
        settle();
        EXPECT_EQ(topName(navigator), expected.at(i));
        navigator->pop();
        settle();
    }
}

TEST_F(CustomProfileNavigationTest, TheEntriesOpenTheEditor)
{
    storeCustom(customProfile(kId, QStringLiteral("Mine")));
    openScene(QSize(400, 800), &fillTestPages);
    const Profile stored = *storedProfile(kId);

    // Edit on a custom card: the editor of the stored profile.
    profileItemCommands().edit(home, stored);
    settleUntil([&] { return currentView() != nullptr; });
    ASSERT_NE(currentView(), nullptr);
    EXPECT_EQ(currentView()->profileId(), kId);
    EXPECT_FALSE(currentView()->isNew());
    navigator->pop();
    settle();

    // Rename on the card: the dialog.
    profileItemCommands().rename(home, stored);
    settle();
    auto *dialog = top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Mine"));
    navigator->pop();
    settle();

    // The dashboard's card: the editor in a sheet.
    routes::editCustomProfileInSheet(home, stored);
    settleUntil([&] { return descendantOf<CustomProfileView>(&scene->window()) != nullptr; });
    auto *inSheet = descendantOf<CustomProfileView>(&scene->window());
    ASSERT_NE(inSheet, nullptr);
    EXPECT_EQ(inSheet->profileId(), kId);
    EXPECT_TRUE(isSheetPage(inSheet));
}

TEST_F(CustomProfileNavigationTest, CustomInAddProfileOpensTheEditorOfANewProfile)
{
    storeCustom(customProfile(kId, QStringLiteral("Mine")));
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        // The wait after the side sheet is stepped by hand, and only that.
        SteppedTimerSource timers;
        std::optional<ScopedTimerSource> useTimers;
        openScene(QSize(width, 800), [](Routes &table) {
            fillTestPages(table);
            table.profile.add = [](QWidget *context) { cells::spawn(showAddProfilePage(context), u"add"_qs); };
        });
        routes::addProfile(home);
        settleUntil([&] { return profilestest::findWidget<AddProfileView>(scene->window()) != nullptr; });
        auto *add = profilestest::findWidget<AddProfileView>(scene->window());
        ASSERT_NE(add, nullptr);
        if (width >= 1000)
            useTimers.emplace(timers);
        cells::spawn(add->toAddCustom(), QStringLiteral("custom"));
        settle();
        if (width >= 1000) {
            // The side sheet closes; the editor comes 150 ms after the page
            // settled.
            EXPECT_EQ(profilestest::findWidget<AddProfileView>(scene->window()), nullptr);
            EXPECT_EQ(currentView(), nullptr);
            timers.advance(std::chrono::milliseconds(149));
            settle();
            EXPECT_EQ(currentView(), nullptr);
            timers.advance(std::chrono::milliseconds(1));
            settle();
            useTimers.reset();
        }
        settleUntil([&] { return currentView() && currentView()->isReady(); });
        view = currentView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isNew());
        const qint64 id = view->profileId();
        EXPECT_EQ(scene->container().read(profileProvider(id))->label, QStringLiteral("Unnamed"));
        if (width < 1000)
            EXPECT_EQ(navigator->routes().size(), 2u) << "the editor replaced the add page";

        // Back returns to the page under the sheet.
        navigator->maybePop();
        settleUntil([&] { return view.isNull(); });
        EXPECT_EQ(topPage(navigator), home.data());
        drain();
        EXPECT_EQ(profiles->deleted, QList<qint64>{id}) << "left untouched";
        closeScene();
    }
}

} // namespace customprofilenavigationtest
