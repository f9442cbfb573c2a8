// The resource-list page over made-up content: its pure rules, the frame's
// sort toggle and Add menu, the rows' menus, taps and reorder reports, and
// its golden images (light and dark, narrow and wide).

#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/resource_list_view.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/text/text.h"

#include "tests/widgets/dialogs/dialog_test_support.h"
#include "tests/widgets/kit_test_support.h"

#include <gtest/gtest.h>

namespace resourcelistviewtest {

// Label and key are the same string, so a test can find an entry by its label and recognise it in
// a report by its key.
ResourceMenuEntry entry(const char *key, bool danger = false)
{
    return {.key = QString::fromLatin1(key), .label = QString::fromLatin1(key), .danger = danger};
}

// "Delete" comes first here on purpose of the menu checks: they expect it last, which only holds
// if the view orders the entries. No update time is set, although the trailing slot is the one for
// it; tests that need a time add it.
ResourceListRow row(qint64 id, const char *title)
{
    return {.id = id,
            .title = QString::fromLatin1(title),
            .chip = QStringLiteral("classical"),
            .subtitle = QStringLiteral("Remote"),
            .trailing = ResourceTrailing::updateTime,
            .menu = {entry("Delete", true), entry("Sync"), entry("Options")}};
}

// Describes a page that has finished loading. Tests for the loading state change the flags on the
// result.
ResourceListContent content(QList<ResourceListRow> rows)
{
    return {.title = QStringLiteral("Rule providers"),
            .loaded = true,
            .rows = std::move(rows),
            .addEntries = {entry("Start from scratch"), entry("Import from URL")},
            .emptyText = QStringLiteral("No Rule providers yet"),
            .illustration = NullStatusIllustration::rules};
}

// The sort toggle in the frame's bar, else null.
AppBarActionButton *sortToggle(QWidget *view)
{
    // By the dynamic type: the button has no meta-object of its own.
    for (QWidget *widget : view->findChildren<QWidget *>()) {
        auto *button = dynamic_cast<AppBarActionButton *>(widget);
        // The visibility is judged relative to the view, so a button hidden inside it does not
        // count, whether or not the window is on screen. The tooltip is compared with the current
        // localization and not with a literal.
        if (button && button->isVisibleTo(view) && button->data().tooltip == currentAppLocalizations().sort())
            return button;
    }
    return nullptr;
}

// Marks a danger entry with "!", so "Delete!" checks the text, the order and the danger flag in
// one comparison.
QStringList labels(const QList<CommonPopupMenuItem> &items)
{
    QStringList out;
    for (const CommonPopupMenuItem &item : items)
        out.append(item.label + (item.isDanger ? QStringLiteral("!") : QString()));
    return out;
}

// The view's callbacks append here and nothing is cleared, so comparing a whole list also shows an
// extra or a repeated report.
struct Recorded
{
    QStringList added;
    QList<qint64> tapped;
    QStringList menus;
    QList<std::pair<int, int>> moves;
};

struct ListScene
{
    // The comma expression loads the English texts for its effect alone and then yields true for
    // the member.
    explicit ListScene(QSize size = QSize(400, 640))
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , dialogs(size, QStringLiteral("lists"))
    {
        // The callbacks capture this scene, so it must not be moved while the view exists. A menu
        // report joins row id and entry key, as in "8:Sync".
        view = new ResourceListView({.onAdd = [this](const QString &key) { recorded.added.append(key); },
                                     .onTap = [this](qint64 id) { recorded.tapped.append(id); },
                                     .onMenu =
                                         [this](qint64 id, const QString &key) {
                                             recorded.menus.append(QString::number(id) + u':' + key);
                                         },
                                     .onReorder = [this](int from, int to) { recorded.moves.append({from, to}); }});
        dialogs.navigator->pushRoute(std::make_unique<ui::PageRoute>(view));
        dialogs.scene.settle();
    }

    // Settles after setting the content, so running animations are over on return. Tests that look
    // at a state in between call setContent on the view themselves.
    void show(const ResourceListContent &c)
    {
        view->setContent(c);
        dialogs.scene.settle();
    }

    // Members are initialised in the order of declaration. This one stands first so that the
    // English texts are loaded before the scene and the view are built.
    bool english;
    dialogtest::DialogScene dialogs;
    ResourceListView *view = nullptr;
    Recorded recorded;
};

} // namespace resourcelistviewtest

using namespace resourcelistviewtest;

TEST(ResourceListContent, PlacesSortRuleAndMenuOrder)
{
    using resourcelist::positionOf;
    // A lone row is first and last at once, so it gets a position of its own.
    EXPECT_EQ(positionOf(0, 1), ItemPosition::startAndEnd);
    EXPECT_EQ(positionOf(0, 3), ItemPosition::start);
    EXPECT_EQ(positionOf(1, 3), ItemPosition::middle);
    EXPECT_EQ(positionOf(2, 3), ItemPosition::end);

    const struct
    {
        int rows;
        bool sort;
    } sortCases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
    // Sorting is offered from two rows on; with none or one there is no other order.
    for (const auto &c : sortCases) {
        QList<ResourceListRow> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.append(row(i + 1, "r"));
        EXPECT_EQ(resourcelist::offersSort(content(rows)), c.sort) << c.rows;
    }

    // Only the danger entry moves to the end; "Edit" and "Options" keep their order.
    const QList<ResourceMenuEntry> ordered =
        resourcelist::menuOrder({entry("Delete", true), entry("Edit"), entry("Options")});
    EXPECT_EQ(ordered, (QList<ResourceMenuEntry>{entry("Edit"), entry("Options"), entry("Delete", true)}));

    EXPECT_EQ(resourcelist::addMenuOffset(true, 20), QPointF(0, 0));
    EXPECT_EQ(resourcelist::addMenuOffset(false, 20), QPointF(0, 20));

    const QList<ResourceListRow> rows{row(1, "a"), row(2, "b"), row(3, "c")};
    // The target is the index the row has after the move: taking 1 from index 0 to 2 turns 1, 2, 3
    // into 2, 3, 1.
    const QList<ResourceListRow> moved = resourcelist::reordered(rows, 0, 2);
    ASSERT_EQ(moved.size(), 3);
    EXPECT_EQ(moved.at(2).id, 1);
    EXPECT_EQ(moved.at(0).id, 2);
    // Index 3 is one past the last of three rows, the nearest target that is out of range.
    EXPECT_EQ(resourcelist::reordered(rows, 0, 3), rows) << "out of range leaves the rows";
}

TEST(ResourceListView, SortToggleOnlyWithTwoRowsAndHandlesInSortMode)
{
    ListScene scene;
    // The same view goes through none, one and two rows, so the toggle is checked as the content
    // changes and not only on a new page.
    scene.show(content({}));
    EXPECT_EQ(scene.view->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(scene.view->emptyState()->content().title, QStringLiteral("No Rule providers yet"));
    EXPECT_EQ(scene.view->emptyState()->content().illustration, NullStatusIllustration::rules);
    EXPECT_EQ(sortToggle(scene.view), nullptr);

    scene.show(content({row(1, "ads")}));
    EXPECT_EQ(scene.view->switcher()->slot(), NullStatusSwitcher::Slot::content);
    EXPECT_EQ(sortToggle(scene.view), nullptr) << "one row: nothing to reorder";

    scene.show(content({row(1, "ads"), row(2, "cn")}));
    ASSERT_NE(sortToggle(scene.view), nullptr);
    // Switches the mode on the scaffold directly, without a click on the button.
    scene.view->scaffold()->toggleSorting();
    scene.dialogs.scene.settle();
    ASSERT_TRUE(scene.view->scaffold()->isSorting());
    for (int i = 0; i < 2; ++i) {
        DecorationListItem *item = scene.view->rowItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isSorting()) << i;
    }

    // Moves the row without a pointer. The move must be reported once, and the view must reorder
    // its own content without waiting for new content from outside.
    scene.view->list()->reorderItem(0, 1);
    scene.dialogs.scene.settle();
    EXPECT_EQ(scene.recorded.moves, (QList<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(scene.view->content().rows.at(0).id, 2) << "the rows follow the move at once";
}

TEST(ResourceListView, MenusTapsAndLoadingReachTheirIntents)
{
    ListScene scene;
    ResourceListContent c = content({row(7, "ads"), row(8, "cn")});
    c.loading = true;
    // Loading with nothing loaded yet is different from an empty list: the switcher then has no
    // slot at all, where an empty list has the slot "empty".
    c.loaded = false;
    scene.show(c);
    EXPECT_FALSE(scene.view->switcher()->slot().has_value()) << "no value yet: the loading state";
    EXPECT_NE(scene.view->scaffold()->loadingLine(), nullptr);

    c.loading = false;
    c.loaded = true;
    scene.show(c);
    EXPECT_EQ(scene.view->scaffold()->loadingLine(), nullptr);

    EXPECT_EQ(labels(scene.view->addMenuItems()), (QStringList{"Start from scratch", "Import from URL"}));
    // The items are asked for by row id, here 8, while rowMenu and rowItem below take the row's
    // index.
    EXPECT_EQ(labels(scene.view->rowMenuItems(8)), (QStringList{"Sync", "Options", "Delete!"}))
        << "Delete last, in the error colour";

    scene.view->openAddMenu();
    // The menu is looked up on the current route, so the scene is settled first to let that route
    // open.
    scene.dialogs.scene.settle();
    auto *menu = testsupport::descendantOf<CommonPopupMenu>(scene.dialogs.navigator->currentRoute()->page());
    ASSERT_NE(menu, nullptr);
    // Index 1 is the second entry, "Import from URL". The report carries the entry's key.
    menu->activate(1);
    scene.dialogs.scene.settle();
    EXPECT_EQ(scene.recorded.added, QStringList{"Import from URL"});

    // Index 1 is the row with id 8.
    ContextMenuRegion *region = scene.view->rowMenu(1);
    ASSERT_NE(region, nullptr);
    ASSERT_NE(region->openAtRow(), nullptr);
    scene.dialogs.scene.settle();
    menu = testsupport::descendantOf<CommonPopupMenu>(scene.dialogs.navigator->currentRoute()->page());
    ASSERT_NE(menu, nullptr);
    // Index 0 is "Sync" and not "Delete", since the menu shows the entries in its own order.
    menu->activate(0);
    scene.dialogs.scene.settle();
    EXPECT_EQ(scene.recorded.menus, QStringList{"8:Sync"});

    ListTile *tile = scene.view->rowItem(0)->tile();
    // Near the left edge and at half height, so the click meets the row's body and not what stands
    // at its end.
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, tile->height() / 2));
    scene.dialogs.scene.settle();
    EXPECT_EQ(scene.recorded.tapped, QList<qint64>{7});
}

TEST(ResourceListScreens, RowsEmptyAndSorting)
{
    // Three hours before the run and not a fixed date, so the rows have the same age whenever the
    // test runs.
    const QDateTime updated = QDateTime::currentDateTime().addSecs(-3 * 3600);
    ResourceListRow remote = row(1, "ads");
    remote.lastUpdate = updated;
    // Differs from the remote row in what it lacks: no chip, and a disclosure in place of the
    // time.
    ResourceListRow local = row(2, "lan");
    local.chip = std::nullopt;
    local.subtitle = QStringLiteral("Local");
    local.trailing = ResourceTrailing::disclosure;
    ResourceListRow busy = row(3, "streaming");
    busy.updating = true;
    busy.lastUpdate = updated;
    // Two sizes, two brightnesses and three states make twelve images.
    for (const QSize size : {QSize(400, 640), QSize(1000, 640)}) {
        for (const bool dark : {false, true}) {
            // Gives "-400" for light and "-400-dark" for dark, so the brightness is named only
            // when it is dark.
            const QString suffix = QStringLiteral("-%1%2").arg(size.width()).arg(dark ? u"-dark"_qs : QString());
            SCOPED_TRACE(suffix.toStdString());
            // A new scene for each combination, because every pass ends with sorting switched on
            // and the rows gone.
            ListScene scene(size);
            scene.dialogs.scene.setBrightness(dark ? colour::Brightness::dark : colour::Brightness::light);
            scene.show(content({remote, local, busy}));
            scene.dialogs.scene.expectLooksLike(u"resource-list-rows"_qs + suffix);
            scene.view->scaffold()->toggleSorting();
            scene.dialogs.scene.expectLooksLike(u"resource-list-sorting"_qs + suffix);
            // Sorting was switched on just before, so this image shows the empty state reached
            // from sort mode.
            scene.show(content({}));
            scene.dialogs.scene.expectLooksLike(u"resource-list-empty"_qs + suffix);
        }
    }
}

TEST(ResourceListView, ContentDuringADragWaitsForTheDrop)
{
    ListScene scene;
    scene.show(content({row(1, "ads"), row(2, "cn")}));
    // Kept to compare by identity: the same pointer later means that the row was not rebuilt.
    QWidget *first = scene.view->list()->rowWidget(0);
    ASSERT_NE(first, nullptr);
    scene.view->list()->startItemDragReorder(0, first->mapToGlobal(first->rect().center()));
    // Without a drag under way the new content would be applied at once and the checks below would
    // test nothing.
    ASSERT_TRUE(scene.view->list()->isDragging());

    // A new time for a row must not rebuild the rows under the lifted one.
    ResourceListContent later = content({row(1, "ads"), row(2, "cn")});
    later.rows[1].lastUpdate = QDateTime::currentDateTime();
    // Set directly, since show would also settle the scene in the middle of the drag.
    scene.view->setContent(later);
    EXPECT_EQ(scene.view->list()->rowWidget(0), first);
    EXPECT_NE(scene.view->content(), later);

    // Cancelled: nothing moved, so what came meanwhile shows.
    scene.view->list()->cancelReorder();
    // The content held back is applied once the drag is over. A cancelled drag reports no move.
    scene.dialogs.scene.settle();
    EXPECT_EQ(scene.view->content(), later);
    EXPECT_TRUE(scene.recorded.moves.isEmpty());
}

TEST(ResourceListView, ARowKeepsItsWidgetAndCrossFadesBetweenItsLoaderAndTime)
{
    ListScene scene;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-3 * 3600);
    ResourceListContent c = content({row(1, "ads"), row(2, "cn")});
    c.rows[0].lastUpdate = before;
    scene.show(c);
    // The row's widget, its item and the fading box at its end are remembered here. The loop below
    // expects the same three objects after each switch.
    QWidget *host = scene.view->list()->rowWidget(0);
    DecorationListItem *item = scene.view->rowItem(0);
    ASSERT_NE(item, nullptr);
    auto *end = testsupport::descendantOf<FadeBox>(item);
    ASSERT_NE(end, nullptr);

    // Made only after the first content has settled, so it covers the switches and not the setup.
    ui::MotionScope motion{false};
    // Frames by the clock only: settling would run the fade to its end.
    const auto step = [&](std::chrono::milliseconds by) {
        // Posted events are delivered before the clock moves, so that updates queued by the new
        // content take part in the step, and again afterwards for whatever the step itself queued.
        QCoreApplication::sendPostedEvents();
        scene.dialogs.scene.clock().advance(by);
        QCoreApplication::sendPostedEvents();
    };
    // Each switch: the same row, the end fading over 300 ms to the new child.
    const struct
    {
        // The first switch goes from the time to the loader and empties the menu; the second goes
        // back to a newer time with one entry. Each starts from the state the one before left.
        bool updating;
        QDateTime lastUpdate;
        QList<ResourceMenuEntry> menu;
    } switches[] = {{true, before, {}}, {false, QDateTime::currentDateTime(), {entry("Sync")}}};
    for (const auto &to : switches) {
        SCOPED_TRACE(to.updating);
        c.rows[0].updating = to.updating;
        c.rows[0].lastUpdate = to.lastUpdate;
        c.rows[0].menu = to.menu;
        scene.view->setContent(c);
        // Half of the 300 ms fade. The 200 ms further down bring the total to 350, past its end.
        step(std::chrono::milliseconds(150));
        EXPECT_EQ(scene.view->list()->rowWidget(0), host);
        EXPECT_EQ(scene.view->rowItem(0), item);
        EXPECT_EQ(testsupport::descendantOf<FadeBox>(item), end);
        EXPECT_TRUE(end->isSwitching()) << "halfway through the cross-fade";
        step(std::chrono::milliseconds(200));
        EXPECT_FALSE(end->isSwitching());
        // Checked only when the fade is over, when the box should hold the child that belongs to
        // the new state.
        if (to.updating) {
            EXPECT_NE(testsupport::descendantOf<CommonCircleLoading>(end), nullptr);
        } else {
            auto *time = testsupport::descendantOf<LastUpdateTimeText>(end);
            ASSERT_NE(time, nullptr);
            EXPECT_EQ(time->content().lastUpdate, to.lastUpdate);
        }
        // An empty menu disables the region without removing it, and the second switch enables it
        // again.
        EXPECT_EQ(scene.view->rowMenu(0)->enabled(), !to.menu.isEmpty()) << "the menu follows in place";
    }

    // Another title is no change in place: the row is built again.
    c.rows[0].title = QStringLiteral("ads2");
    scene.show(c);
    EXPECT_NE(scene.view->rowItem(0), item);
}
