/*
 * Drives a real ProxiesTabView inside a test scene and checks its tab controller, tab bar, page,
 * group picker and pictures against a state the tests control. TabScene overrides the providers
 * the view reads: a test puts groups and a current name into tabStateCell, mounts the view, steps
 * the scene's clock and looks at the result. The way back is closed too, since a tab name the view
 * stores goes through RecordingTabAction into the same cell and returns to the view as a state
 * change. Order matters throughout: state is set before mounting, and frames are run with settle()
 * or finishMoves() before the outcome is read.
 */
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/notifier_mixin.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/views/proxies/group_picker.h"
#include "app/views/proxies/proxies_tab_view.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/views/shared/proxies/proxy_group_view.h"
#include "app/views/proxies/proxy_tab_pages.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/cards/setting.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/tabs/tab_controller.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scroll/scroll_position.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/providers/state/state_test_support.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWheelEvent>
#include <QPointer>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace proxiestabviewtest {

using namespace statetest;

// The tab state the view reads, set by the test.
class TabStateHolder : public StartsFromDefault<ProxiesTabState>
{
};
// The override of proxiesTabStateProvider watches this cell, so a write from a test or from the
// recording action reaches the view the same way.
const cells::NotifierProvider<TabStateHolder> tabStateCell{"proxiesTabViewTestState"};
class SelectedHolder : public StartsFromDefault<std::optional<QString>>
{
};
// One selection serves all groups, because the override ignores the group name it is given. That
// lets a test select "Media 1" while "Auto" is shown.
const cells::NotifierProvider<SelectedHolder> selectedCell{"proxiesTabViewTestSelected"};

// Records the stored tab names and the page tests; a stored name is written
// to the tab state, as the profile would hold it.
class RecordingTabAction final : public ProxiesAction
{
public:
    using ProxiesAction::ProxiesAction;

    // Replaces just the name and leaves the groups as they are, so the view sees a change of the
    // current name alone. The container pointer must be set before the first call.
    void updateCurrentGroupName(const QString &name) override
    {
        stored.append(name);
        _container->notifier(tabStateCell).update([&name](ProxiesTabState state) {
            state.currentGroupName = name;
            return state;
        });
    }
    // Drops the group name; the swipe test needs to know merely whether a proxy was picked at all.
    void changeProxyDebounce(const QString &, const QString &proxyName) override { picked.append(proxyName); }
    // The name is taken by value, so it lives in the coroutine's own frame. There is nothing to
    // wait for, and the task ends as soon as the name is recorded.
    QCoro::Task<> delayTestPageGroup(QString groupName, DelayTestPageGroupOptions) override
    {
        tested.append(groupName);
        co_return;
    }

    // Not owned. TabScene sets it at the end of its constructor, since the provider's override
    // passes on the container for the base class alone.
    cells::ProviderContainer *_container = nullptr;
    QList<QString> stored;
    QList<QString> tested;
    QList<QString> picked;
};

// Members are numbered from 0, so the number in a name is also its index: with a count of 80,
// "Auto 41" stands at index 41. The scroll test computes its row from this.
Group bigGroup(const QString &name, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("%1 %2").arg(name).arg(i));
    return group(name, members(names));
}

QList<Group> groupsNamed(const QStringList &names, int count = 6)
{
    QList<Group> groups;
    for (const QString &name : names)
        groups.append(bigGroup(name, count));
    return groups;
}

// Collects descendants at any depth, hidden ones included, but not the root itself. The
// dynamic_cast finds types by their C++ class, whether or not they declare their own Qt
// meta-object.
template <class T>
QList<T *> descendantsOf(QWidget *root)
{
    QList<T *> found;
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (auto *typed = dynamic_cast<T *>(widget))
            found.append(typed);
    return found;
}

// The page's surface behind the view, as the proxies page's scaffold paints it.
class SurfaceHost final : public ui::View
{
public:
    // Becoming the Qt parent makes the host the owner of the child, so the view goes when the host
    // does.
    explicit SurfaceHost(QWidget *child)
        : _child(child)
    {
        child->setParent(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a change of brightness shows with the next one
        // and needs no stored state here.
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
    void resizeEvent(QResizeEvent *) override { _child->setGeometry(rect()); }

private:
    QWidget *_child;
};

// Everything one test needs around the view. `scene` is declared first and so destroyed last,
// which lets the subscriptions below it end while the container they came from still exists.
struct TabScene
{
    explicit TabScene(bool mobile = false)
        : scene(QStringLiteral("proxies_tab"), ScreenScene::Options{.overrides = overrides(mobile)})
    {
        settings = holdSettings(scene.container());
        // Profile 1 is current before any view exists, so scroll offsets are stored under keys of
        // profile 1 unless a test switches.
        scene.container().notifier(currentProfileIdProvider).setValue(1);
        // Holding the action provider open keeps one recorder for the whole test; its lists would
        // be lost if the provider let it go between reads.
        keep = scene.container().listen(proxiesActionProvider, [](const std::shared_ptr<ProxiesAction> &) {});
        // The test's own cells live as long as the scene, views or not.
        keepState = scene.container().listen(tabStateCell, [](const ProxiesTabState &) {});
        keepSelected = scene.container().listen(selectedCell, [](const std::optional<QString> &) {});
        action()._container = &scene.container();
    }

    // Static because it runs while `scene` is being initialised, before the other members exist.
    static QList<cells::Override> overrides(bool mobile)
    {
        // The tab state and the selection are watched and can change during a test, while the
        // mobile flag and the two profiles are plain values set for the whole scene.
        return {
            isMobileViewProvider.overrideWithValue(mobile),
            proxiesTabStateProvider.overrideWith([](cells::Ref &ref) { return ref.watch(tabStateCell); }),
            selectedProxyNameProvider.overrideWith(
                [](cells::Ref &ref, const QString &) { return ref.watch(selectedCell); }),
            proxiesActionProvider.overrideWith([](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                return std::make_shared<RecordingTabAction>(ref.container());
            }),
            profilesProvider.overrideWithValue(QList<Profile>{profile(1), profile(2)}),
        };
    }

    RecordingTabAction &action()
    {
        // The cast holds because the override makes a RecordingTabAction. The reference outlives
        // the temporary shared pointer since the provider keeps its own.
        return static_cast<RecordingTabAction &>(*scene.container().read(proxiesActionProvider));
    }

    // Replaces the whole state, so a call without a card type goes back to `expand` whatever was
    // set before. Use setCurrentName() to leave groups and card type alone.
    void setTabs(QList<Group> groups, std::optional<QString> current, ProxyCardType type = ProxyCardType::expand)
    {
        scene.container().notifier(tabStateCell).setValue(
            {.groups = std::move(groups), .currentGroupName = std::move(current), .proxyCardType = type});
    }
    void setCurrentName(std::optional<QString> name)
    {
        scene.container().notifier(tabStateCell).update([&name](ProxiesTabState state) {
            state.currentGroupName = name;
            return state;
        });
    }

    // The view as a page of a navigator, so that it can open sheets;
    // `made` sees it before any frame has run.
    ProxiesTabView *mount(QSize size, const std::function<void(ProxiesTabView *)> &made = {})
    {
        // The view is created under the window and then moves into the SurfaceHost, which becomes
        // the content of the navigator's page. `made` runs before either step, when no frame could
        // yet have stored a name.
        view = makeScreen<ProxiesTabView>(&scene.window());
        if (made)
            made(view);
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(new SurfaceHost(view)));
        scene.settle();
        return view;
    }

    // Runs the frames of a move to its end.
    void finishMoves()
    {
        // The first settle lets waiting changes start their move, the 400 ms carry the clock past
        // its end, and the second settle delivers what the end of the move leaves to a later
        // frame.
        scene.settle();
        scene.clock().advance(400ms);
        scene.settle();
    }

    // A picker that exists but is hidden counts as closed, so null means no sheet is showing. The
    // first visible one is returned.
    GroupPicker *picker() const
    {
        const QList<GroupPicker *> found = descendantsOf<GroupPicker>(&const_cast<ScreenScene &>(scene).window());
        for (GroupPicker *picker : found)
            if (picker->isVisible())
                return picker;
        return nullptr;
    }

    // Ends every route first, so that the sheet tasks finish before they go.
    ~TabScene()
    {
        // The body runs before the members are destroyed, so the container and the clock are still
        // there for tasks that finish now. If the navigator has already gone, the pointer is null
        // and the delete does nothing.
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    ScreenScene scene;
    cells::Subscription settings;
    cells::Subscription keep;
    cells::Subscription keepState;
    cells::Subscription keepSelected;
    QPointer<ui::Navigator> navigator;
    // Turns null when a test deletes the view itself, as the first test does.
    QPointer<ProxiesTabView> view;
};

// Walks one scene through the life of the tab controller: which changes keep it, which replace it,
// and when a name is stored. The steps build on each other, so the state left by one is the start
// of the next.
TEST(ProxiesTabView, FollowsTheStoredTabThroughRebuildsSearchesAndTheEnd)
{
    TabScene s;
    RecordingTabAction &action = s.action();

    // The first opening shows the stored group.
    s.setTabs(groupsNamed({"Auto", "Media", "Games"}), QStringLiteral("Media"));
    ProxiesTabView *view = s.mount(QSize(1000, 700));
    ASSERT_NE(view->tabController(), nullptr);
    EXPECT_EQ(view->tabController()->index(), 1);
    EXPECT_EQ(view->tabBar()->content().index, 1);
    EXPECT_EQ(view->currentGroup()->name, QStringLiteral("Media"));
    EXPECT_EQ(view->page()->content().group.name, QStringLiteral("Media"));
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::content);
    EXPECT_EQ(view->switcher()->nullStatus()->content().title, QStringLiteral("No Proxies yet"));
    delete view;
    s.scene.settle();
    // Clears whatever the first opening recorded, so the later lists can be compared as a whole.
    action.stored.clear();

    // A stored name that is missing opens on the first tab, stored after the frame.
    s.setCurrentName(QStringLiteral("Gone"));
    view = s.mount(QSize(1000, 700), [&action](ProxiesTabView *made) {
        EXPECT_EQ(made->tabController()->index(), 0);
        EXPECT_TRUE(action.stored.isEmpty()) << "nothing before the frame";
    });
    EXPECT_EQ(view->tabController()->index(), 0);
    EXPECT_EQ(action.stored, QList<QString>{"Auto"});

    // A tab change is stored after the frame, not at once.
    QPointer<TabController> controller = view->tabController();
    action.stored.clear();
    // The stored "Games" comes back through the tab state while the move is under way. If that
    // name alone replaced the controller, the move would be cut off by its own result.
    controller->animateTo(2);
    EXPECT_TRUE(action.stored.isEmpty());
    s.finishMoves();
    EXPECT_EQ(action.stored, QList<QString>{"Games"});
    EXPECT_EQ(controller, view->tabController()) << "a new current name alone keeps the controller";
    EXPECT_EQ(controller->index(), 2);

    // A search that removes the current tab rebuilds on the first remaining one.
    action.stored.clear();
    // The stored name "Games" matches none of the two groups left, so the new controller starts at
    // 0 and "Auto" is stored in its place.
    s.setTabs(groupsNamed({"Auto", "Media"}), QStringLiteral("Games"));
    s.scene.settle();
    EXPECT_FALSE(controller) << "the old controller is released";
    ASSERT_NE(view->tabController(), nullptr);
    EXPECT_EQ(view->tabController()->index(), 0);
    EXPECT_EQ(view->tabController()->length(), 2);
    EXPECT_EQ(action.stored, QList<QString>{"Auto"});
    EXPECT_EQ(view->page()->content().group.name, QStringLiteral("Auto"));

    // A change of the current name alone keeps the controller and its tab.
    controller = view->tabController();
    // "Media" is tab 1, yet the index stays 0: a name set from outside does not move an existing
    // controller. The name counts when a controller is built.
    s.setCurrentName(QStringLiteral("Media"));
    s.scene.settle();
    EXPECT_EQ(controller, view->tabController());
    EXPECT_EQ(controller->index(), 0);

    // All groups gone: the empty state, or no results while searching; the
    // controller stays until groups come back.
    struct EmptyCase
    {
        QString query;
        NullStatusSwitcher::Slot slot;
    };
    // Both cases have no groups; the query alone decides between the two slots.
    for (const EmptyCase &c : {EmptyCase{"", NullStatusSwitcher::Slot::empty},
                               EmptyCase{"hk", NullStatusSwitcher::Slot::noResults}}) {
        SCOPED_TRACE(c.query.toStdString());
        // Read again in each round, because the groups put back at the end of a round may bring
        // another controller.
        controller = view->tabController();
        s.scene.container().notifier(queryProvider(QueryTag::proxies)).setValue(c.query);
        s.setTabs({}, QStringLiteral("Media"));
        s.finishMoves();
        // A further second on top of finishMoves() leaves time for the change between slots as
        // well as for a tab move.
        s.scene.clock().advance(1s);
        s.scene.settle();
        EXPECT_EQ(view->switcher()->slot(), c.slot);
        EXPECT_EQ(view->currentGroup(), std::nullopt);
        EXPECT_EQ(controller, view->tabController());
        // Puts groups back so that the next round starts from a page with content again.
        s.setTabs(groupsNamed({"Auto", "Media"}), QStringLiteral("Media"));
        s.scene.settle();
    }
    s.scene.container().notifier(queryProvider(QueryTag::proxies)).setValue(QString());
    s.setTabs({}, QStringLiteral("Media"));
    s.scene.settle();
    // The list is a new one, and the stored "News" is at index 1 in it, so coming back from the
    // empty state follows the stored name instead of falling back to the first tab.
    s.setTabs(groupsNamed({"Media", "News"}), QStringLiteral("News"));
    s.finishMoves();
    s.scene.clock().advance(1s);
    s.scene.settle();
    EXPECT_NE(view->tabController(), nullptr);
    EXPECT_FALSE(controller) << "groups that come back rebuild it";
    EXPECT_EQ(view->tabController()->index(), 1);
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::content);

    // Nothing is stored once the view is gone.
    action.stored.clear();
    // Starts a change and deletes the view before a frame can store it. The 400 ms that follow
    // outlast the move, so a callback that survived the view would show up in the list.
    view->tabController()->animateTo(0);
    delete view;
    s.scene.settle();
    s.scene.clock().advance(400ms);
    s.scene.settle();
    EXPECT_TRUE(action.stored.isEmpty());
}

TEST(ProxiesTabView, PageButtonsTestTheShownGroupAndScrollToItsSelectedProxy)
{
    TabScene s;
    // Motion is on here, so the scroll takes time and can be caught half way.
    ui::MotionScope motion(false);
    s.setTabs({bigGroup(QStringLiteral("Auto"), 80), bigGroup(QStringLiteral("Media"), 4)}, QStringLiteral("Auto"));
    ProxiesTabView *view = s.mount(QSize(480, 600));
    cells::spawn(view->delayTestCurrentGroup(), QStringLiteral("test"));
    s.scene.settle();
    EXPECT_EQ(s.action().tested, QList<QString>{"Auto"});

    // The height of a row follows from the text measures of the scene's look and the card type,
    // which must be the one setTabs() used; `expand` is its default.
    const double extent = getRowExtent(ProxyLineHeights::of(s.scene.look().measure()), ProxyCardType::expand);
    ProxyGrid *grid = view->page()->grid();
    // Not in the filtered group, or nothing selected: no scroll.
    for (const std::optional<QString> &selected : {std::optional<QString>("Media 1"), std::optional<QString>()}) {
        s.scene.container().notifier(selectedCell).setValue(selected);
        EXPECT_FALSE(view->scrollToGroupSelected());
        s.scene.clock().advance(400ms);
        EXPECT_EQ(grid->scrollOffset(), 0);
    }

    s.scene.container().notifier(selectedCell).setValue(QStringLiteral("Auto 41"));
    ASSERT_TRUE(view->scrollToGroupSelected());
    // Integer division turns the index into a row: with two columns, for example, 41 / 2 gives row
    // 20, and the grid should come to rest at 20 row heights.
    const int row = 41 / view->columns();
    s.scene.clock().advance(150ms);
    EXPECT_GT(grid->scrollOffset(), 0);
    EXPECT_LT(grid->scrollOffset(), row * extent) << "still on its way";
    // 150 ms and 200 ms make 350 ms in all, by which time the scroll must have ended.
    s.scene.clock().advance(200ms);
    EXPECT_DOUBLE_EQ(grid->scrollOffset(), row * extent);
    EXPECT_DOUBLE_EQ(grid->drawnRect(row).top(), 16) << "the row rests 16 px below the page's top";
}

TEST(ProxiesTabView, EachGroupAndProfileKeepsItsOwnScrollOffset)
{
    TabScene s;
    // The names KeepA and KeepB are used in no other test here. Offsets lie in the global
    // PageStorage under a key of profile and group, so a shared name could bring in an offset from
    // another test.
    s.setTabs({bigGroup(QStringLiteral("KeepA"), 60), bigGroup(QStringLiteral("KeepB"), 60)}, QStringLiteral("KeepA"));
    ProxiesTabView *view = s.mount(QSize(480, 600));
    // Asks the view for its page and grid at each call, so the answer belongs to the group shown
    // at that moment.
    const auto offset = [view] { return view->page()->grid()->scrollOffset(); };
    view->page()->grid()->position()->jumpTo(300);
    view->tabController()->animateTo(1);
    s.finishMoves();
    EXPECT_EQ(view->page()->content().group.name, QStringLiteral("KeepB"));
    EXPECT_EQ(offset(), 0);
    view->page()->grid()->position()->jumpTo(120);
    view->tabController()->animateTo(0);
    s.finishMoves();
    EXPECT_EQ(offset(), 300);
    view->tabController()->animateTo(1);
    s.finishMoves();
    EXPECT_EQ(offset(), 120);

    // Another profile has its own offsets; the first keeps its own.
    s.scene.container().notifier(currentProfileIdProvider).setValue(2);
    // The tab stays on KeepB and just the profile part of the key changes, so the grid starts at 0
    // under the new key and finds 120 again under the old one.
    s.scene.settle();
    EXPECT_EQ(view->page()->content().storageKey, QStringLiteral("2_proxiesTabList_KeepB"));
    EXPECT_EQ(offset(), 0);
    s.scene.container().notifier(currentProfileIdProvider).setValue(1);
    s.scene.settle();
    EXPECT_EQ(offset(), 120);
}

// The same bar is taken from wide to narrow and back, which shows that overflow is worked out anew
// at each resize and not once when the tabs are set.
TEST(ProxiesTabView, NarrowTabsOverflowUnderMoreAndTheFade)
{
    TabScene s;
    s.setTabs(groupsNamed({"Streaming", "Gaming", "Telegram", "Developer", "Shopping", "Fallback"}),
              QStringLiteral("Streaming"));
    ProxiesTabView *view = s.mount(QSize(1000, 600));
    ScrollableTabBar *bar = view->tabBar();
    EXPECT_FALSE(bar->overflows());
    EXPECT_FALSE(bar->moreButton()->isVisible());

    // Ink in a band of the bar's row: pixels away from the row's background.
    const auto inkIn = [&](const QImage &image, int from, int to) {
        const QPoint origin = bar->mapTo(&s.scene.window(), QPoint(0, 0));
        // The background is sampled 2 px in from the bar's top right corner, so the count depends
        // on no particular theme colour.
        const QColor background = image.pixelColor(origin + QPoint(bar->width() - 2, 2));
        int ink = 0;
        for (int x = from; x < to; ++x)
            for (int y = 12; y < int(defaultTabs.height) - 12; ++y) {
                const QColor c = image.pixelColor(origin + QPoint(x, y));
                // Adds 1 for a pixel whose three channel differences sum to more than 60: 30 + 20
                // + 20 counts, 20 + 20 + 20 does not. Faint traces at the end of the fade
                // therefore count as background.
                ink += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) > 60;
            }
        return ink;
    };
    s.scene.resize(QSize(480, 600));
    s.scene.settle();
    EXPECT_TRUE(bar->overflows());
    EXPECT_TRUE(bar->moreButton()->isVisible());
    const QImage narrow = s.scene.render();
    const int w = bar->width();
    // For a bar 480 px wide this looks at x from 16 to 399 for visible tabs, and the next check at
    // 430 and 431, where the fade must have hidden them.
    EXPECT_GT(inkIn(narrow, 16, w - 80), 0) << "tabs before the fade";
    EXPECT_EQ(inkIn(narrow, w - 50, w - 48), 0) << "hidden just before the button's room";

    s.scene.resize(QSize(1000, 600));
    s.scene.settle();
    EXPECT_FALSE(bar->overflows());
    EXPECT_FALSE(bar->moreButton()->isVisible());
}

// The cards stand 8 px apart both ways in `rows` rows, each centred.
void checkWrap(GroupPicker *picker, int rowCount)
{
    const QList<SettingTextCard *> cards = picker->cards();
    ASSERT_FALSE(cards.isEmpty());
    QWidget *wrap = cards[0]->parentWidget();
    // Keyed by the top edge, and QMap iterates in key order, so the rows come from top to bottom
    // as the check of the gaps between them requires.
    QMap<int, QList<QRect>> rows;
    for (SettingTextCard *card : cards)
        rows[card->geometry().top()].append(card->geometry());
    EXPECT_EQ(rows.size(), rowCount);
    int previousBottom = -1;
    for (const QList<QRect> &row : std::as_const(rows)) {
        // QRect::right() is the last pixel inside, hence the extra 1: a card ending at 99 and the
        // next starting at 108 leave 108 - 99 - 1 = 8.
        for (qsizetype i = 1; i < row.size(); ++i)
            EXPECT_EQ(row[i].left() - row[i - 1].right() - 1, 8);
        // Compares the space left and right of the row. In a wrap 480 wide, cards from 40 to 439
        // leave 40 and 479 - 439 = 40; one pixel of difference is allowed for an odd remainder.
        EXPECT_LE(std::abs(row.first().left() - (wrap->width() - 1 - row.last().right())), 1) << "centred";
        // -1 stands for no row above, so the first row has no vertical gap to check.
        if (previousBottom >= 0) {
            EXPECT_EQ(row.first().top() - previousBottom - 1, 8);
        }
        previousBottom = row.first().bottom();
    }
}

TEST(ProxiesTabView, TheGroupPickerFollowsTheTabsAndMovesToATappedOne)
{
    TabScene s;
    s.setTabs(groupsNamed({"Streaming", "Gaming", "Telegram", "Developer", "Shopping", "Fallback"}),
              QStringLiteral("Gaming"));
    ProxiesTabView *view = s.mount(QSize(480, 700));
    ASSERT_TRUE(view->tabBar()->moreButton()->isVisible());
    QTest::mouseClick(view->tabBar()->moreButton(), Qt::LeftButton);
    s.finishMoves();
    // The same pointer is used after the tabs change below, so the open picker has to update
    // itself in place.
    GroupPicker *picker = s.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->items(), groupPickerItems({"Streaming", "Gaming", "Telegram", "Developer", "Shopping", "Fallback"},
                                                QStringLiteral("Gaming")));
    checkWrap(picker, 2);

    // It follows the tabs while it is open.
    s.setTabs(groupsNamed({"Streaming", "Gaming", "Telegram"}), QStringLiteral("Telegram"));
    s.scene.settle();
    EXPECT_EQ(picker->items(), groupPickerItems({"Streaming", "Gaming", "Telegram"}, QStringLiteral("Telegram")));
    ASSERT_EQ(picker->cards().size(), 3);

    checkWrap(picker, 1);

    // A name that is gone does nothing.
    s.action().stored.clear();
    // "Shopping" left with the change above, so this is the case of a name picked after its group
    // has disappeared.
    EXPECT_FALSE(view->pickGroup(QStringLiteral("Shopping")));
    EXPECT_TRUE(s.action().stored.isEmpty());

    // A tap moves the tabs, stores the name and closes the sheet.
    const int index = view->tabController()->index();
    QTest::mouseClick(picker->cards()[0]->card(), Qt::LeftButton);
    s.finishMoves();
    EXPECT_NE(index, view->tabController()->index());
    EXPECT_EQ(view->tabController()->index(), 0);
    EXPECT_TRUE(s.action().stored.contains(QStringLiteral("Streaming")));
    EXPECT_EQ(s.picker(), nullptr);
}

TEST(ProxiesTabView, SwipesSettleOnTheNearerPageOrWhereAFlingHeads)
{
    // A drag to the left over `fraction` of the width, split into `steps` moves with `step` of
    // clock time before each, and the tab where it should end.
    struct Case
    {
        const char *what;
        double fraction;
        int steps;
        std::chrono::milliseconds step;
        int index;
    };
    // At a width of 480 the drags are 288 px at 24 px per 16 ms, 96 px at 12 px per 40 ms, and 72
    // px at 24 px per 8 ms. That is about 1500, 300 and 3000 px per second, so the last one turns
    // the page by speed although it covers the least distance.
    const Case cases[] = {
        {"past half the width", 0.6, 12, 16ms, 1},
        {"a fifth settles back", 0.2, 8, 40ms, 0},
        {"a short fast fling", 0.15, 3, 8ms, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TabScene s;
        s.setTabs(groupsNamed({"Left", "Right", "Far"}, 30), QStringLiteral("Left"));
        ProxiesTabView *view = s.mount(QSize(480, 700));
        ProxyTabPages *pages = view->pages();
        const int width = pages->width();
        DragPointer pointer;
        // Starting at three quarters leaves room for the longest drag: from 360 in a width of 480,
        // 288 px to the left still end at 72.
        pointer.press(pages, QPoint(width * 3 / 4, 300));
        const int total = int(c.fraction * width);
        for (int i = 0; i < c.steps; ++i) {
            // Time passes before each move, because a drag's speed comes from distance over time;
            // moves at one instant would have none.
            s.scene.clock().advance(c.step);
            pointer.move(-total / c.steps);
        }
        s.scene.settle();
        // Checked with the pointer still down. During a swipe the neighbour is a picture drawn
        // beside the current page, so the view keeps a single group widget and a single grid.
        EXPECT_EQ(pages->paintedPages(), QList<int>{1}) << "the next page is painted beside";
        EXPECT_EQ(descendantsOf<ProxyGroupView>(view).size(), 1) << "and has no widget";
        EXPECT_EQ(descendantsOf<ProxyGrid>(view).size(), 1);
        pointer.release();
        s.finishMoves();
        EXPECT_EQ(view->tabController()->index(), c.index);
        EXPECT_DOUBLE_EQ(view->tabController()->position(), c.index);
        EXPECT_EQ(view->page()->content().group.name, c.index == 0 ? QStringLiteral("Left") : QStringLiteral("Right"));
        EXPECT_EQ(view->tabBar()->content().index, c.index) << "the tab follows";
        EXPECT_TRUE(pages->paintedPages().isEmpty());
        EXPECT_TRUE(s.action().picked.isEmpty()) << "a swipe selects no proxy";
    }
}

// Groups with proxies of their own, so that two pages side by side differ.
TEST(ProxiesTabView, ATabClickRunsThePagesOverTheMoveOrJumpsWithMotionReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        TabScene s;
        // Holds until the end of the round, so each round mounts and clicks under its own motion
        // setting.
        ui::MotionScope motion(reduced);
        s.setTabs(groupsNamed({"One", "Two", "Three"}), QStringLiteral("One"));
        ProxiesTabView *view = s.mount(QSize(1000, 600));
        ScrollableTabBar *bar = view->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center().toPoint());
        // The index names the target tab and the position says where the pages are. Index and
        // shown group change with the click, while the position needs the length of the move to
        // catch up.
        EXPECT_EQ(view->tabController()->index(), 2) << "the index moves at once";
        EXPECT_EQ(view->page()->content().group.name, QStringLiteral("Three"));
        // The same moment is read in both rounds: at full motion the position is between 0 and 2,
        // with motion reduced it is already 2 and no page is painted.
        s.scene.clock().advance(100ms);
        if (reduced) {
            EXPECT_DOUBLE_EQ(view->tabController()->position(), 2);
            EXPECT_TRUE(view->pages()->paintedPages().isEmpty());
        } else {
            const double position = view->tabController()->position();
            EXPECT_GT(position, 0);
            EXPECT_LT(position, 2);
            EXPECT_FALSE(view->pages()->paintedPages().isEmpty()) << "the pages it passes are painted";
            EXPECT_EQ(descendantsOf<ProxyGroupView>(view).size(), 1);
        }
        s.finishMoves();
        EXPECT_DOUBLE_EQ(view->tabController()->position(), 2);
        EXPECT_EQ(s.action().stored.last(), QStringLiteral("Three"));
    }
}

TEST(ProxiesTabView, ASidewaysTrackpadScrollMovesThePagesAndSettlesAtItsEnd)
{
    struct Case
    {
        const char *what;
        int dx;
        int index;
    };
    // A negative dx leads to the next page. Over a width of 480, -300 is 0.625 of a page and goes
    // on to tab 1, -80 is about 0.17 and falls back, and 200 points before the first page, where
    // nothing lies.
    for (const Case &c : {Case{"past half", -300, 1}, Case{"a little", -80, 0}, Case{"towards no page", 200, 0}}) {
        SCOPED_TRACE(c.what);
        TabScene s;
        s.setTabs(groupsNamed({"One", "Two"}), QStringLiteral("One"));
        ProxiesTabView *view = s.mount(QSize(480, 600));
        QWidget *canvas = view->page()->grid()->canvas();
        const QPointF at(200, 200);
        // The event goes to the grid's canvas, where a pointer over the page would deliver it, so
        // the sideways part has to find its way from the grid to the pages.
        const auto scroll = [&](int dx, Qt::ScrollPhase phase) {
            QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier,
                              phase, false);
            QCoreApplication::sendEvent(canvas, &wheel);
        };
        scroll(0, Qt::ScrollBegin);
        // Four equal updates make up the whole distance, for example four times -75 for -300.
        for (int i = 0; i < 4; ++i)
            scroll(c.dx / 4, Qt::ScrollUpdate);
        s.scene.settle();
        // Read before ScrollEnd, while the pages still follow the fingers. The clamp expresses
        // that they cannot be pulled past the first or last page.
        EXPECT_NEAR(view->tabController()->position(), std::clamp(-c.dx / 480.0, 0.0, 1.0), 0.01);
        EXPECT_EQ(view->page()->grid()->scrollOffset(), 0) << "no vertical scroll";
        scroll(0, Qt::ScrollEnd);
        s.finishMoves();
        EXPECT_EQ(view->tabController()->index(), c.index);
        EXPECT_DOUBLE_EQ(view->tabController()->position(), c.index);
    }
}

// Takes a picture of the next page while it is merely painted during a swipe, then one of the live
// grid after it has settled, and compares the two pixel by pixel.
TEST(ProxiesTabView, APageSwipedInIsPaintedAsItsGridShowsItAtItsStoredOffset)
{
    TabScene s;
    s.setTabs(groupsNamed({"Near", "Next"}, 40), QStringLiteral("Near"));
    ProxiesTabView *view = s.mount(QSize(480, 640));
    // Stored before "Next" has ever been shown, under profile 1 as the scene sets it. The painted
    // page has to look the offset up itself, as no grid for that group exists yet.
    PageStorage::global().setOffset(proxiesTabPageKey(1, QStringLiteral("Next")), 150);
    ProxyTabPages *pages = view->pages();
    const int half = pages->width() / 2;
    DragPointer pointer;
    pointer.press(pages, QPoint(pages->width() - 40, 40));
    s.scene.clock().advance(16ms);
    // The first move goes just past the distance the recognizer needs to take the gesture for a
    // drag. The eight moves after it then bring the page about half way in.
    pointer.move(-int(ui::DragRecognizer::kSlop) - 1);
    for (int i = 0; i < 8; ++i) {
        s.scene.clock().advance(16ms);
        pointer.move(-half / 8);
    }
    s.scene.settle();
    ASSERT_EQ(pages->paintedPages(), QList<int>{1});
    const double position = view->tabController()->position();
    // The width of the old page still visible on the left, and so the x where the painted page
    // begins: at position 0.5 and a width of 480 that is 240.
    const int shown = int(std::lround((1 - position) * pages->width()));
    // The left part of the painted page, where it stands now.
    const QImage painted = pages->grab(QRect(shown, 0, pages->width() - shown, pages->height())).toImage();
    pointer.release();
    s.finishMoves();
    ASSERT_EQ(view->tabController()->index(), 1);
    EXPECT_EQ(view->page()->grid()->scrollOffset(), 150);
    // The settled page begins at x = 0, so its left part of the same size shows the same content
    // as the painted piece grabbed at `shown`.
    const QImage live = pages->grab(QRect(0, 0, pages->width() - shown, pages->height())).toImage();
    ASSERT_EQ(painted.size(), live.size());
    int differing = 0;
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x)
            differing += painted.pixel(x, y) != live.pixel(x, y);
    // Up to half a percent of the pixels may differ: 600 in a piece of 240 by 500.
    EXPECT_LT(differing, live.width() * live.height() / 200) << "the picture is the grid's own look";
}

// Groups for the pictures, with varied names and one flag emoji among the tabs. Above six, the
// names continue with "Region 7"; below six, the first `count` names are used.
QList<Group> screenGroups(int count = 6)
{
    const QStringList regions{"Hong Kong", "Tokyo", "Singapore", "Frankfurt", "Seattle", "London", "Sydney"};
    QStringList groupNames{"Proxy", "\U0001F1ED\U0001F1F0 Hong Kong", "Streaming", "Telegram", "Fallback",
                           "Developer"};
    for (int i = int(groupNames.size()); i < count; ++i)
        groupNames.append(QStringLiteral("Region %1").arg(i + 1));
    QList<Group> groups;
    for (int g = 0; g < count; ++g) {
        QStringList names;
        // Each group starts three regions further on, so neighbouring pages look different, and
        // steps of 20 keep the numbers of 14 proxies from overlapping: group 1 begins with
        // "Frankfurt 21".
        for (int i = 0; i < 14; ++i)
            names.append(QStringLiteral("%1 %2").arg(regions[(i + g * 3) % regions.size()]).arg(g * 20 + i + 1));
        groups.append(group(groupNames[g], members(names)));
    }
    return groups;
}

// Checks the scene under `name` in light and under `name` with "-dark" added in dark, then returns
// to light so that what follows starts from the same look.
void expectBoth(TabScene &s, const QString &name)
{
    s.scene.setBrightness(colour::Brightness::light);
    s.scene.expectLooksLike(name);
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(name + QStringLiteral("-dark"));
    s.scene.setBrightness(colour::Brightness::light);
}

TEST(ProxiesTabViewScreens, TabsThatFitOrOverflowLightAndDark)
{
    struct Case
    {
        const char *name;
        int groups;
        QSize size;
        bool mobile;
    };
    for (const Case &c : {Case{"fit-1000", 4, {1000, 640}, false}, Case{"overflow-480", 6, {480, 720}, false},
                          Case{"overflow-mobile-480", 6, {480, 720}, true},
                          Case{"overflow-1000", 12, {1000, 640}, false}}) {
        SCOPED_TRACE(c.name);
        TabScene s(c.mobile);
        s.setTabs(screenGroups(c.groups), QStringLiteral("Streaming"), ProxyCardType::expand);
        ProxiesTabView *view = s.mount(c.size);
        // The limit of 4 fits these cases alone: four groups fit into 1000 px, six do not fit into
        // 480, nor twelve into 1000.
        EXPECT_EQ(view->tabBar()->overflows(), c.groups > 4);
        expectBoth(s, QString::fromLatin1(c.name));
    }
}

TEST(ProxiesTabViewScreens, TheGroupPickerLightAndDark)
{
    for (const auto &[size, name] : {std::pair{QSize(480, 720), "picker-480"}, std::pair{QSize(1000, 640), "picker-1000"}}) {
        SCOPED_TRACE(name);
        TabScene s;
        s.setTabs(screenGroups(), QStringLiteral("Telegram"));
        ProxiesTabView *view = s.mount(size);
        // Opened by a direct call, so the picture does not depend on whether the tabs overflow and
        // the button for more is visible at this width.
        view->showGroupPicker();
        s.finishMoves();
        ASSERT_NE(s.picker(), nullptr);
        expectBoth(s, QString::fromLatin1(name));
    }
}

TEST(ProxiesTabViewScreens, HalfWayThroughASwipeLightAndDark)
{
    for (const auto &[size, name] : {std::pair{QSize(480, 720), "swipe-480"}, std::pair{QSize(1000, 640), "swipe-1000"}}) {
        SCOPED_TRACE(name);
        TabScene s;
        // The smaller `shrink` cards are used here, where the other pictures show `expand`.
        s.setTabs(screenGroups(), QStringLiteral("Proxy"), ProxyCardType::shrink);
        ProxiesTabView *view = s.mount(size);
        ProxyTabPages *pages = view->pages();
        DragPointer pointer;
        pointer.press(pages, QPoint(pages->width() - 20, 200));
        for (int i = 0; i < 10; ++i) {
            s.scene.clock().advance(16ms);
            // Half the width plus the recognizer's starting distance, spread over ten moves, so
            // that about half a page of real movement remains for the picture.
            pointer.move(-(pages->width() / 2 + int(ui::DragRecognizer::kSlop)) / 10);
        }
        s.scene.settle();
        EXPECT_EQ(pages->paintedPages(), QList<int>{1});
        // Taken before the release, since letting go would send the pages on to one side. The
        // release afterwards brings the gesture to its end before the scene is taken down.
        expectBoth(s, QString::fromLatin1(name));
        pointer.release();
        s.finishMoves();
    }
}

} // namespace proxiestabviewtest
