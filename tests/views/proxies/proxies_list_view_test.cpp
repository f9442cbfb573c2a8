/*
 * Runs ProxiesListView in a test window on a test clock and checks its row positions, scrolling,
 * header actions, entrance motion, keyboard focus, icons and stored pictures. ListScene fills the
 * cells with groups and profiles, swaps in a recording proxies action and turns a group's name
 * into a click point by laying out its header as it is drawn. Open groups live in the current
 * profile's unfoldSet, so a click passes through the action into the profile list and comes back
 * as card rows. The tests settle the scene between a change and a check, except where they probe
 * motion by moving the clock.
 */
#include "app/database/profiles_dao.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/views/proxies/proxies_list_view.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"
#include "platform/ui/controls/view.h"

#include "tests/providers/providers_test_support.h"
#include "tests/providers/state/state_test_support.h"
#include "tests/support/golden_check.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace proxieslistviewtest {

using namespace statetest;
using P = ProxyGroupHeaderPart;

// The real proxies action, with the group tests of the page only recorded.
// Without a profile store the open groups go into the profile list itself.
class RecordingListAction final : public ProxiesAction
{
public:
    RecordingListAction(cells::ProviderContainer &container, bool hasStore)
        : ProxiesAction(container)
        , _cells(container)
        , _hasStore(hasStore)
    {
    }

    // A QCoro task starts running as soon as it is called, so the name is recorded by the time the
    // call returns, whether or not the task is awaited.
    QCoro::Task<> delayTestPageGroup(QString groupName, DelayTestPageGroupOptions) override
    {
        tested.append(groupName);
        co_return;
    }

    void updateCurrentUnfoldSet(const OrderedSet<QString> &names) override
    {
        if (_hasStore) {
            ProxiesAction::updateCurrentUnfoldSet(names);
            return;
        }
        // Works on a copy of the list and sets it back as a whole, so the cell gets a new value
        // instead of a change made in place. If no profile has the current id, the list goes back
        // as it was.
        QList<Profile> list = _cells.read(profilesProvider);
        for (Profile &p : list)
            if (p.id == _cells.read(currentProfileIdProvider))
                p.unfoldSet = names;
        _cells.notifier(profilesProvider).setValue(list);
    }

    QList<QString> tested;

private:
    // A reference only: the container has to outlive the action, which holds when the container's
    // own override creates it.
    cells::ProviderContainer &_cells;
    bool _hasStore;
};

// The icon travels inside the string as a data URI, so "Auto" can show one without an address to
// load it from.
const QString kIcon = QStringLiteral(
    "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHZpZXdCb3g9IjAgMCAyNCAyNCI+"
    "PGNpcmNsZSBjeD0iMTIiIGN5PSIxMiIgcj0iMTAiIGZpbGw9IiMzYjgyZjYiLz48cGF0aCBkPSJNNyAxMmw0IDQgNi04IiBzdHJva2U9"
    "IiNmZmYiIHN0cm9rZS13aWR0aD0iMiIgZmlsbD0ibm9uZSIvPjwvc3ZnPg==");

// Counts from 1 and pads to two digits, so namesFrom("Node", 12) runs from "Node 01" to "Node 12".
// The padding also keeps one name from being the start of another, as "Node 1" would be of "Node
// 10", which matters to tests that search by name.
QStringList namesFrom(const QString &stem, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(stem + QStringLiteral(" %1").arg(i, 2, 10, QLatin1Char('0')));
    return out;
}

// Groups of several types and sizes; "Auto" has five proxies.
QList<Group> someGroups()
{
    // `now` gives this group a selection without a pick in the profile: the header test expects
    // "Osaka" though it stores no pick for "Auto".
    Group autoGroup = group("Auto", members({"Tokyo", "Osaka", "Seoul", "Taipei", "Singapore"}),
                            {.type = GroupType::URLTest, .now = QStringLiteral("Osaka")});
    autoGroup.icon = kIcon;
    return {autoGroup,
            group("Media 🎬", members({"London", "Paris", "Berlin"}), {.type = GroupType::Selector}),
            group("Games", members({"Tokyo fast", "Seoul fast"}), {.type = GroupType::Fallback}),
            group("Big", members(namesFrom("Node", 12)), {.type = GroupType::Selector}),
            group("Balance", members({"One", "Two"}), {.type = GroupType::LoadBalance})};
}

// Enough collapsed groups to scroll.
QList<Group> manyGroups()
{
    // Twelve groups of six, with the group's name inside each node's name ("Group 03 node 05"), so
    // that no two groups share a proxy name.
    QList<Group> out;
    for (const QString &name : namesFrom("Group", 12))
        out.append(group(name, members(namesFrom(name + QStringLiteral(" node"), 6))));
    return out;
}

// The list as the page places it: under no floating bar, so that its top
// spacer is the 8 px of its own.
struct ListScene
{
    // `store`: the overrides of a profile store; none holds the profiles as
    // a plain list.
    explicit ListScene(QList<cells::Override> store = {}, QString area = QStringLiteral("proxies_list"))
        : scene(std::move(area), ScreenScene::Options{.overrides = overrides(std::move(store))})
    {
        // The tests compare tooltips such as "Collapse" word for word, so the language is fixed
        // before any view is built.
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // Each test starts at the top: the offset outlives the views.
        PageStorage::global().setOffset(ProxiesListView::kStorageKey, 0);
        // Both subscriptions last as long as the scene, so the settings and the action already
        // have a listener when the first view is built.
        settings = holdSettings(scene.container());
        keep = scene.container().listen(proxiesActionProvider, [](const std::shared_ptr<ProxiesAction> &) {});
    }

    static QList<cells::Override> overrides(QList<cells::Override> extra)
    {
        // Has to be taken before the append below, after which the list is never empty. The result
        // picks the action's way of saving: through the base class with a store, straight into the
        // profile list without one.
        const bool hasStore = !extra.isEmpty();
        if (!hasStore)
            extra.append(profilesProvider.overrideWithValue(QList<Profile>{}));
        extra.append(proxiesActionProvider.overrideWith([hasStore](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
            return std::make_shared<RecordingListAction>(ref.container(), hasStore);
        }));
        return extra;
    }

    cells::ProviderContainer &cells() { return scene.container(); }
    // The cast holds because overrides() puts a RecordingListAction behind this provider in every
    // scene.
    RecordingListAction &action() { return static_cast<RecordingListAction &>(*cells().read(proxiesActionProvider)); }
    // Does not settle. Callers either mount a view afterwards or settle the scene themselves
    // before they look at the rows.
    void setGroups(const QList<Group> &groups) { cells().notifier(groupsProvider).setValue(groups); }
    void style(const std::function<void(ProxiesStyleProps &)> &change)
    {
        auto &cell = cells().notifier(proxiesStyleSettingProvider);
        cell.setValue(cell.value().copyWith(change));
        scene.settle();
    }
    void useProfiles(const QList<Profile> &profiles, qint64 current)
    {
        cells().notifier(profilesProvider).setValue(profiles);
        cells().notifier(currentProfileIdProvider).setValue(current);
    }

    // One profile, current, with `open` expanded and `picks` selected, over
    // `groups`, mounted at `size`.
    ProxiesListView *open(QSize size, const QStringList &open = {},
                          const QList<std::pair<QString, QString>> &picks = {},
                          const QList<Group> &groups = someGroups())
    {
        // The cells are filled before the view is mounted, so its first build already has the open
        // groups and the picks. Picks are stored exactly as given, surrounding spaces included,
        // and one test relies on that.
        Profile p = profile(1);
        p.unfoldSet = OrderedSet<QString>::from(open);
        for (const auto &[group, proxy] : picks)
            p.selectedMap.insert(group, proxy);
        useProfiles({p}, 1);
        setGroups(groups);
        return mount(size);
    }

    ProxiesListView *mount(QSize size)
    {
        // The bar scope is put on the host before the view is made as its child, so it is in place
        // during the view's construction. The layout's margins are zeroed because the tests count
        // on the view filling the host: a 600 px host has to give a viewport of 592 px, and cards
        // have to start 18 px from the side.
        auto *host = new ui::View(&scene.window());
        new ui::FloatingBarScope(host, 0);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = makeScreen<ProxiesListView>(host);
        layout->addWidget(view);
        scene.mount(host, size);
        return view;
    }

    [[nodiscard]] ProxyLineHeights lines() const { return ProxyLineHeights::of(scene.look().measure()); }
    // Needs a mounted view. `view` is null until open() or mount() has run, and the same goes for
    // jumpTo(), partCentre() and click().
    [[nodiscard]] ui::ScrubbableScrollPosition &position() const { return *view->controller()->position(); }
    void jumpTo(double offset)
    {
        position().jumpTo(offset);
        scene.settle();
    }
    [[nodiscard]] OrderedSet<QString> storedSet(qint64 id)
    {
        // An id that is not in the list gives an empty set, the same answer as for a profile with
        // no open group.
        for (const Profile &p : cells().read(profilesProvider))
            if (p.id == id)
                return p.unfoldSet;
        return {};
    }

    // Where a part of a group's header is drawn, in canvas coordinates.
    [[nodiscard]] QPointF partCentre(const QString &name, P part) const
    {
        // drawnRect() is relative to the viewport, so the scroll offset is added to reach the
        // canvas: a header drawn at 8 with the list scrolled by 100 lies at 108. This also holds
        // for a pinned header, whose drawn place is not its place in the row order. The name has
        // to belong to a shown group, since headerOf() is dereferenced unchecked.
        const int row = view->headerRowOf(name);
        const QRectF drawn = view->list()->drawnRect(row).translated(0, view->list()->scrollOffset());
        const ProxyGroupHeader header;
        const ProxyGroupHeaderLayout laid = header.layout(*view->headerOf(name), drawn.size(), scene.look());
        // P::card falls through to the name's rectangle, a spot on the header that is clear of its
        // buttons. Clicking there therefore toggles the group instead of starting a button's
        // action.
        const QRectF rect = part == P::expand             ? laid.expand
                            : part == P::delayTest        ? laid.delayTest
                            : part == P::scrollToSelected ? laid.scrollToSelected
                                                          : laid.name;
        return rect.center() + drawn.topLeft();
    }
    // `settle` false leaves the motion it starts at its first frame.
    void click(const QString &name, P part, bool settle = true)
    {
        QTest::mouseClick(view->list()->canvas(), Qt::LeftButton, {}, partCentre(name, part).toPoint());
        // Without settling, the posted events still go out, so the list takes in its new rows
        // while the clock stands where it was.
        if (settle)
            scene.settle();
        else
            QCoreApplication::sendPostedEvents();
    }

    // Declared first and so destroyed last: the two subscriptions come from its container and have
    // to go before it does.
    ScreenScene scene;
    cells::Subscription settings;
    cells::Subscription keep;
    // Owned by the host widget, not by the scene. It points to the latest mount, and after a test
    // deletes the host it must not be used until mount() sets it again.
    ProxiesListView *view = nullptr;
};

// The names of the groups whose header rows are followed by cards.
QStringList expandedInList(const ProxiesListView &view)
{
    // A header followed by another header is collapsed, and so is a header in the last row, which
    // is why the loop stops one row early. With only "Auto" open, row 0 is its header, rows 1 to 3
    // are cards and row 4 is the next header, so "Auto" alone is returned. Names come in list
    // order, not in the order of opening, and an open group with no shown cards is not counted.
    QStringList out;
    ProxyGrid *list = view.list();
    for (int row = 0; row + 1 < list->rowCount(); ++row)
        if (list->isHeaderRow(row) && !list->isHeaderRow(row + 1))
            out.append(view.content().groups[list->groupOfRow(row)].name);
    return out;
}

class ProxiesListStoreTest : public providertest::CellsOverDatabaseTest
{
protected:
    // Writes through the DAO directly and waits for each write, so the profiles are in the
    // database before a scene starts reading it.
    void store(const QList<Profile> &profiles)
    {
        const ProfilesDao dao(db(), keys);
        for (const Profile &p : profiles)
            awaitTask(dao.put(p));
    }
    [[nodiscard]] std::unique_ptr<ListScene> start()
    {
        // Passing an override is what tells the scene that there is a store: no plain profile list
        // is put in, and the action saves through its base class.
        auto s = std::make_unique<ListScene>(
            QList<cells::Override>{optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys})});
        // The profiles arrive asynchronously, so this spins until both stored ones are there; a
        // test with another number of profiles would wait in vain. It uses EXPECT because an
        // ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(spinUntil([&] { return s->cells().read(profilesProvider).size() == 2; }));
        s->cells().notifier(currentProfileIdProvider).setValue(1);
        s->setGroups(someGroups());
        s->mount(QSize(480, 800));
        return s;
    }
    // Awaits a delete of an id that neither stored profile has. It changes no profile and is the
    // last write before the first scene goes away.
    void drain(ListScene &s) { awaitTask(s.cells().notifier(profilesProvider).del(-1)); }
};

TEST_F(ProxiesListStoreTest, OpenGroupsAreKeptPerProfileAcrossARestart)
{
    store({profile(1), profile(2)});
    {
        // The inner block destroys this scene before the second one starts, so what the second one
        // shows can have come only from the database.
        std::unique_ptr<ListScene> s = start();
        ASSERT_EQ(s->view->list()->rowCount(), 5) << "no stored set: headers only";
        EXPECT_TRUE(expandedInList(*s->view).isEmpty());

        // This group is opened by a tap on its header and "Games" below by its expand button, so
        // both ways of toggling are shown to be saved.
        s->click(QStringLiteral("Auto"), P::card);
        EXPECT_EQ(s->storedSet(1), OrderedSet<QString>{QStringLiteral("Auto")});
        EXPECT_EQ(expandedInList(*s->view), QStringList{"Auto"});

        // The other profile opens on its own set, and keeps what it opens.
        s->cells().notifier(currentProfileIdProvider).setValue(2);
        s->scene.settle();
        EXPECT_TRUE(expandedInList(*s->view).isEmpty());
        s->click(QStringLiteral("Games"), P::expand);
        EXPECT_EQ(s->storedSet(2), OrderedSet<QString>{QStringLiteral("Games")});
        EXPECT_EQ(s->storedSet(1), OrderedSet<QString>{QStringLiteral("Auto")});
        drain(*s);
    }
    // A new run over the same file.
    std::unique_ptr<ListScene> s = start();
    // start() makes profile 1 current again, so its group is expected first, although profile 2
    // was current when the first run ended.
    EXPECT_EQ(expandedInList(*s->view), QStringList{"Auto"});
    s->cells().notifier(currentProfileIdProvider).setValue(2);
    s->scene.settle();
    EXPECT_EQ(expandedInList(*s->view), QStringList{"Games"});
}

TEST(ProxiesListView, GroupStartsAgreeWithThePaintedRows)
{
    // Two computations have to agree here: the start of each group as the view works it out, and
    // the offset of its header row in the list's own index. The other tests take their scroll
    // targets from the first and read drawn rows from the second, so a gap between them would make
    // a scroll to a group stop in the wrong place.
    ListScene s;
    ProxiesListView *view = s.open(QSize(480, 700));
    struct Case
    {
        ProxyCardType type;
        QStringList open;
    };
    // The open groups are named in list order, because the last check of the loop compares them
    // with expandedInList(), which reports in that order.
    const Case cases[] = {
        {ProxyCardType::expand, {}},
        {ProxyCardType::expand, {"Auto", "Big"}},
        {ProxyCardType::shrink, {"Media 🎬", "Games", "Balance"}},
        {ProxyCardType::min, {"Auto", "Media 🎬", "Games", "Big", "Balance"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((enumName(c.type) + u' ' + c.open.join(u',')).toStdString());
        s.style([&](ProxiesStyleProps &p) { p.cardType = c.type; });
        // Sets the whole open set at once through the action. Unlike a click, this closes whatever
        // the case before had open.
        s.cells().read(proxiesActionProvider)->updateCurrentUnfoldSet(OrderedSet<QString>::from(c.open));
        s.scene.settle();
        const GroupOffsets &offsets = view->groupOffsets();
        const RowExtentIndex &rows = view->list()->extents();
        for (const Group &g : someGroups())
            EXPECT_DOUBLE_EQ(rows.offsetOf(view->headerRowOf(g.name)), offsets.offsetOf(g.name)) << g.name.toStdString();
        // The last block ends where the rows end.
        const double last = offsets.offsets.back() + groupHeaderExtent(s.lines()) +
                            (c.open.contains("Balance") ? getRowExtent(s.lines(), c.type) : 0);
        EXPECT_DOUBLE_EQ(rows.totalExtent(), last);
        EXPECT_EQ(expandedInList(*view), c.open);
    }
}

TEST(ProxiesListView, ATappedHeaderStaysInView)
{
    struct Case
    {
        const char *what;
        int group;
        // Offset from the group's start; none: from the top.
        std::optional<double> from;
        // The expected offset after the tap, from the group's start and
        // header: the header's end 24 px above the bottom, its start, or
        // where the list was.
        enum { endAboveBottom, start, unmoved } lands;
    };
    const Case cases[] = {
        {"below the view", 10, std::nullopt, Case::endAboveBottom},
        {"partly above the top", 2, 20.0, Case::start},
        {"in view", 1, std::nullopt, Case::unmoved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case: its constructor sets the stored offset back to 0, without
        // which a case would start where the previous one had scrolled to.
        ListScene s;
        s.useProfiles({profile(1)}, 1);
        s.setGroups(manyGroups());
        ProxiesListView *view = s.mount(QSize(480, 600));
        const QString name = view->content().groups[c.group].name;
        // `start` and `end` are measured in scrolled content, where the first group begins at 0.
        // The 8 px spacer above the list is not part of them.
        const double start = view->groupOffsets().offsetOf(name);
        const double end = start + listHeaderHeight(s.lines());
        const double v = view->viewportHeight();
        ASSERT_DOUBLE_EQ(v, 600 - 8);
        // Scrolling 20 px past the start leaves the header partly above the top, so the tap has to
        // bring the list back by those 20 px.
        if (c.from)
            s.jumpTo(start + *c.from);
        const double before = s.position().pixels();
        // The largest offset plus the viewport is the height of the whole content, so this makes
        // sure the tapped header lies inside it.
        ASSERT_LT(start, s.position().metrics().maxScrollExtent + v);

        // The click is sent to the canvas itself at canvas coordinates, so the header of the first
        // case can be tapped while it still lies below the viewport.
        s.click(name, P::card);
        ASSERT_EQ(expandedInList(*view), QStringList{name});
        const double after = s.position().pixels();
        switch (c.lands) {
        case Case::endAboveBottom:
            // The two checks state one rule in two systems. With v = 592 the offset is end - 568,
            // so the header's end sits 568 px into the viewport, and the 8 px spacer above it
            // makes that 576, which is 600 - 24.
            EXPECT_DOUBLE_EQ(after, end - v + 24);
            // The header's end in the viewport: 24 above the bottom.
            EXPECT_DOUBLE_EQ(view->list()->drawnRect(view->headerRowOf(name)).top() + listHeaderHeight(s.lines()),
                             600 - 24);
            break;
        case Case::start:
            EXPECT_DOUBLE_EQ(after, start);
            break;
        case Case::unmoved:
            EXPECT_DOUBLE_EQ(after, before);
            break;
        }
    }
}

TEST(ProxiesListView, HeadersStayPinnedOverTheirBlockAndTheSelectedRowRestsBelowOne)
{
    ListScene s;
    // Room to scroll past "Big".
    ProxiesListView *view =
        s.open(QSize(480, 500), {"Big", "Games"}, {{"Big", "Node 10"}}, someGroups() + manyGroups());
    ProxyGrid *list = view->list();
    const int big = view->headerRowOf(QStringLiteral("Big"));
    const double start = view->groupOffsets().offsetOf(QStringLiteral("Big"));
    // "Balance" follows "Big" directly, so its start is also where the block of "Big" ends.
    const double next = view->groupOffsets().offsetOf(QStringLiteral("Balance"));
    const double header = groupHeaderExtent(s.lines());

    // Into the block: the header stays at the pinned top.
    s.jumpTo(start + 150);
    EXPECT_EQ(list->stuckRow(), big);
    EXPECT_DOUBLE_EQ(list->drawnRect(big).top(), view->topSpacer());
    // Near its end it leaves with the block.
    s.jumpTo(next - 20);
    EXPECT_EQ(list->stuckRow(), big);
    // With 20 px of the block left, the header no longer fits below the spacer and is pushed
    // upwards. Its bottom follows the end of the block, at 8 + 20 = 28 px.
    EXPECT_DOUBLE_EQ(list->drawnRect(big).bottom(), view->topSpacer() + 20);
    s.jumpTo(next + 1);
    EXPECT_EQ(list->stuckRow(), view->headerRowOf(QStringLiteral("Balance")));

    // "Node 10" is the tenth card: row 4 of two columns.
    s.jumpTo(0);
    // The row worked out below depends on two columns: "Node 10" has index 9, and 9 / 2 gives row
    // 4, counted from 0.
    ASSERT_EQ(view->columns(), 2);
    s.click(QStringLiteral("Big"), P::scrollToSelected);
    // The press starts an animated scroll, so the clock is moved on before the resting place is
    // read.
    s.scene.clock().advance(400ms);
    s.scene.settle();
    // One row for the header, then four full card rows before the one wanted.
    const int selectedRow = big + 1 + 4;
    // The header's height is left out on purpose. The row lies at start + header + 4 rows, so
    // scrolling by start + 4 rows leaves it exactly one header below the top, where the pinned
    // header ends; scrolling by the full distance would hide it under that header.
    EXPECT_DOUBLE_EQ(s.position().pixels(), start + 4 * getRowExtent(s.lines(), view->content().cardType));
    EXPECT_EQ(list->stuckRow(), big);
    EXPECT_DOUBLE_EQ(list->drawnRect(selectedRow).top(), list->drawnRect(big).top() + header)
        << "just below the pinned header";

    // A selection outside the shown proxies scrolls nowhere.
    s.cells().notifier(queryProvider(QueryTag::proxies)).setValue(QStringLiteral("Node 05"));
    s.scene.settle();
    // The query leaves "Node 05" as the only match, so the selected "Node 10" has no row to go to.
    // The call reports this with false, as it does for a group that does not exist.
    EXPECT_FALSE(view->scrollToGroupSelected(QStringLiteral("Big")));
    EXPECT_FALSE(view->scrollToGroupSelected(QStringLiteral("No such group")));
}

TEST(ProxiesListView, ComesBackToItsOffsetWhenBuiltAgain)
{
    ListScene s;
    s.useProfiles({profile(1)}, 1);
    s.setGroups(manyGroups());
    s.mount(QSize(480, 400));
    s.jumpTo(150);
    // Deleting the host deletes the view as its child. The scene stays, because a new one would
    // reset the stored offset, which is the only thing that carries the position over to the next
    // view.
    delete s.view->parentWidget();
    s.scene.settle();
    ProxiesListView *again = s.mount(QSize(480, 400));
    EXPECT_DOUBLE_EQ(s.position().pixels(), 150);
    EXPECT_DOUBLE_EQ(again->list()->scrollOffset(), 150);
}

TEST(ProxiesListView, NewCardsEnterOneAfterAnotherAndLeaveAtOnce)
{
    ListScene s;
    ProxiesListView *view = s.open(QSize(480, 1300));
    ProxyGrid *list = view->list();
    // False means that motion is not reduced. The scope is opened only after the view is mounted
    // and lasts to the end of the test.
    ui::MotionScope motion(false);

    // Left unsettled, because settling would end the entrance before its first frame could be
    // probed.
    s.click(QStringLiteral("Big"), P::card, false);
    const int first = view->headerRowOf(QStringLiteral("Big")) + 1;
    ASSERT_EQ(view->columns(), 2);
    // Twelve cards in two columns make six rows, and the window is 1300 px tall so that all of
    // them fit.
    ASSERT_EQ(list->enteringRows(), 6) << "every row of the group is in view";
    // Maps a card's index to its cell: card 5 is in the third card row (5 / 2 = 2), second column
    // (5 % 2 = 1).
    const auto at = [&](int card) { return list->cellMotion(first + card / 2, card % 2); };

    // Probed on the test clock: card k waits k × 20 ms (up to 160) and slides
    // from 32 + 8k px (up to 96), within the 460 ms window.
    std::chrono::milliseconds elapsed{0};
    // The steps are times since the tap, so the clock moves only by the difference: 20 ms for the
    // step from 40 to 60. The last one, 459 ms, is just inside the window.
    for (const auto step : {0ms, 20ms, 40ms, 60ms, 100ms, 160ms, 200ms, 300ms, 459ms}) {
        s.scene.clock().advance(step - elapsed);
        elapsed = step;
        for (int card = 0; card < 12; ++card) {
            SCOPED_TRACE(testing::Message() << "card " << card << " at " << step.count() << " ms");
            // From the ninth card on, k stays at 8, which holds the delay at 160 ms and the
            // distance at 96 px however many cards follow.
            const int k = std::min(card, 8);
            const ChildPaint want = FadeSlideEnterBox::paintAfter(step, k * 20ms, 32 + 8 * k);
            const std::optional<ChildPaint> got = at(card);
            // A card's motion lasts 300 ms after its own wait, and from then on its cell has no
            // motion at all, not one standing at zero. Card 0 is done at 300 ms, card 7 at 440 and
            // the last ones at 460, so at 459 ms only cards 8 to 11 still move.
            if (step >= k * 20ms + 300ms) {
                EXPECT_FALSE(got.has_value());
                continue;
            }
            ASSERT_TRUE(got.has_value());
            EXPECT_NEAR(got->opacity, want.opacity, 1e-9);
            EXPECT_NEAR(got->offset.x(), want.offset.x(), 1e-9);
        }
        // Card 1 has just finished its wait of 20 ms and stands at its full distance of 32 + 8 =
        // 40 px; the minus sign puts it to the left of its place. Card 0 had no wait and is
        // already fading in.
        if (step == 20ms) {
            EXPECT_DOUBLE_EQ(at(1)->offset.x(), -40) << "the second card starts now";
            EXPECT_GT(at(0)->opacity, 0);
        }
        if (step == 160ms) {
            EXPECT_DOUBLE_EQ(at(8)->offset.x(), -96);
            EXPECT_DOUBLE_EQ(at(11)->offset.x(), -96) << "the ninth and later start together";
            EXPECT_EQ(at(11)->opacity, 0);
        }
        if (step == 100ms) {
            // The frame as it is, without settling the motion.
            QCoreApplication::sendPostedEvents();
            for (const auto &[brightness, name] : {std::pair{colour::Brightness::light, "entrance-100"},
                                                   std::pair{colour::Brightness::dark, "entrance-100-dark"}}) {
                s.scene.setBrightness(brightness);
                QCoreApplication::sendPostedEvents();
                // The frame is converted to a fixed pixel format before it is compared with the
                // stored picture.
                const QImage frame = s.scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
                const GoldenCheck check =
                    checkGolden(frame, s.scene.filesOf(QString::fromLatin1(name)), GoldenMode::fromEnvironment);
                EXPECT_TRUE(check.passed) << name << ": " << check.message.toStdString();
            }
            s.scene.setBrightness(colour::Brightness::light);
        }
    }
    // This brings the time to 469 ms, past the 460 ms at which the last card arrives.
    s.scene.clock().advance(10ms);
    EXPECT_EQ(list->enteringRows(), 0);
    EXPECT_FALSE(list->enteringGroup().has_value()) << "the window ended";

    // Collapsing takes the rows away at once, with nothing entering.
    s.click(QStringLiteral("Big"), P::expand);
    EXPECT_TRUE(expandedInList(*view).isEmpty());
    EXPECT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->enteringRows(), 0);

    // While motion is reduced the cards are there at once.
    ui::MotionScope reduced(true);
    s.click(QStringLiteral("Auto"), P::card);
    EXPECT_EQ(list->enteringRows(), 0);
    EXPECT_FALSE(list->cellMotion(view->headerRowOf(QStringLiteral("Auto")) + 1, 0).has_value());
}

TEST(ProxiesListView, HeaderActionsFollowTheGroupAndItsTest)
{
    ListScene s;
    // The pick for "Media 🎬" is stored with spaces around it, so the header can be seen to trim it
    // before showing it.
    ProxiesListView *view = s.open(QSize(480, 700), {"Auto"}, {{"Media 🎬", "  Paris "}});
    const ui::Look &look = s.scene.look();
    const QSizeF size(480, groupHeaderExtent(s.lines()));
    const ProxyGroupHeader painter;

    // `focus` lists the parts that can take the keyboard focus, from left to right. `onDelay` is
    // the part found at the delay button's centre, or at the type label's centre while collapsed,
    // with -1 for none.
    struct Case
    {
        const char *what;
        QString group;
        bool testing;
        bool expanded;
        QString selected;
        std::vector<int> focus;
        QString expandTip;
        int onDelay;
    };
    const int card = int(P::card), scroll = int(P::scrollToSelected), delay = int(P::delayTest),
              expand = int(P::expand);
    const Case cases[] = {
        {"expanded: the two actions", "Auto", false, true, "Osaka", {card, scroll, delay, expand}, "Collapse", delay},
        {"collapsed: the type, trimmed selection", "Media 🎬", false, false, "Paris", {card, expand}, "Expand", card},
        {"expanded under test: no delay press", "Auto", true, true, "Osaka", {card, scroll, expand}, "Collapse", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The test is started and not stopped again, so this case has to be the last one, and
        // "Auto" is still under test for the presses and the picture after the loop.
        if (c.testing)
            s.cells().notifier(delayTestingGroupsProvider).start(c.group);
        s.scene.settle();
        const ProxyGroupHeaderContent header = *view->headerOf(c.group);
        EXPECT_EQ(header.expanded, c.expanded);
        EXPECT_EQ(header.testing, c.testing);
        EXPECT_EQ(header.selected, c.selected);
        const ProxyGroupHeaderLayout laid = painter.layout(header, size, look);
        EXPECT_EQ(laid.pill.isEmpty(), !c.expanded) << "the actions only while expanded";
        EXPECT_EQ(laid.type.isEmpty(), c.expanded) << "the type only while collapsed";
        EXPECT_EQ(ProxyGroupHeader::focusParts(header), c.focus);
        EXPECT_EQ(ProxyGroupHeader::toolTipOf(header, expand), c.expandTip);
        const QPointF delayCentre = c.expanded ? laid.delayTest.center() : laid.type.center();
        // While collapsed, the point belongs to the card, so a press there opens the group. Under
        // test it belongs to no part, not even the card, so a press on the busy button neither
        // starts a test nor folds the group.
        EXPECT_EQ(painter.partAt(header, size, delayCentre, look), c.onDelay);
    }
    EXPECT_EQ(ProxyGroupHeader::typeTextOf(GroupType::URLTest), QStringLiteral("URLTest"));
    EXPECT_EQ(ProxyGroupHeader::typeTextOf(GroupType::LoadBalance), QStringLiteral("LoadBalance"));

    // Pressing the delay test of a group under test starts nothing; it
    // starts a test again once the running one ends.
    s.click(QStringLiteral("Auto"), P::delayTest);
    EXPECT_TRUE(s.action().tested.isEmpty());
    EXPECT_TRUE(s.scene.expectLooksLike("testing-480"));
    s.cells().notifier(delayTestingGroupsProvider).stop(QStringLiteral("Auto"));
    s.scene.settle();
    EXPECT_FALSE(view->headerOf(QStringLiteral("Auto"))->testing);
    s.click(QStringLiteral("Auto"), P::delayTest);
    // The list was empty until now, so this also shows that the single press asked for exactly one
    // test.
    EXPECT_EQ(s.action().tested, QList<QString>{"Auto"});
    EXPECT_EQ(expandedInList(*view), QStringList{"Auto"}) << "the button does not toggle the group";
}

TEST(ProxiesListView, TheKeyboardWalksHeadersAndCards)
{
    ListScene s;
    ProxiesListView *view = s.open(QSize(480, 700), {"Auto"});
    ProxyGrid *list = view->list();
    QWidget *canvas = list->canvas();
    canvas->setFocus();
    const auto key = [&](int k) {
        QTest::keyClick(canvas, Qt::Key(k));
        s.scene.settle();
    };
    // A focus place is a key and a part. The key is the group's name, a line break and then
    // "header", or "0" for the place of the first card; the part tells which button or card within
    // it.
    const auto at = [&] { return std::pair{list->focused().key, list->focused().part}; };
    const int card0 = ProxyGrid::cardPart(0);

    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::pair(QStringLiteral("Auto\nheader"), int(P::card))) << "the first header first";
    // Across the header's parts, then down into its cards and back.
    key(Qt::Key_Right);
    EXPECT_EQ(at().second, int(P::scrollToSelected));
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::pair(QStringLiteral("Auto\n0"), card0));
    // Up returns to the header's card part, not to the scroll button from which Down had left.
    key(Qt::Key_Up);
    EXPECT_EQ(at(), std::pair(QStringLiteral("Auto\nheader"), int(P::card)));
    // From the last card row down onto the next header, and Enter opens it.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    // The five cards of "Auto" take three rows, so three presses walk through them and the fourth
    // reaches the next header.
    EXPECT_EQ(at(), std::pair(QStringLiteral("Media 🎬\nheader"), int(P::card)));
    key(Qt::Key_Return);
    EXPECT_EQ(expandedInList(*view), (QStringList{"Auto", "Media 🎬"}));
    EXPECT_EQ(ProxyGroupHeader::toolTipOf(*view->headerOf(QStringLiteral("Media 🎬")), int(P::expand)),
              QStringLiteral("Collapse"));
}

TEST(ProxiesListView, TheExpandButtonSwellsUnderAPress)
{
    ListScene s;
    ProxiesListView *view = s.open(QSize(480, 700));
    ui::MotionScope motion(false);
    const QString media = QStringLiteral("Media 🎬");
    // Found once and used for both the press and the release, so that the two together count as a
    // click on the button.
    const QPoint at = s.partCentre(media, P::expand).toPoint();
    QTest::mousePress(view->list()->canvas(), Qt::LeftButton, {}, at);
    // The clock has not moved since the press, so the swelling is still at its start.
    EXPECT_EQ(view->expandLiftOf(media), 0);
    s.scene.clock().advance(60ms);
    const double early = view->expandLiftOf(media);
    EXPECT_GT(early, 0);
    s.scene.clock().advance(300ms);
    EXPECT_GT(view->expandLiftOf(media), early) << "it goes on swelling while held";
    EXPECT_EQ(view->expandLiftOf(QStringLiteral("Auto")), 0) << "only the pressed button";
    QTest::mouseRelease(view->list()->canvas(), Qt::LeftButton, {}, at);
    s.scene.settle();
    // Compared with a tolerance, because the settled value only has to come close to zero.
    EXPECT_NEAR(view->expandLiftOf(media), 0, 1e-3) << "settled back";
    EXPECT_EQ(expandedInList(*view), QStringList{media}) << "and the press toggled the group";
}

TEST(ProxiesListView, TheLastRowOfFiveInTwoColumnsHasOneEmptyCell)
{
    ListScene s;
    ProxiesListView *view = s.open(QSize(480, 700), {"Auto"});
    ProxyGrid *list = view->list();
    ASSERT_EQ(view->columns(), 2);
    const int header = view->headerRowOf(QStringLiteral("Auto"));
    // Five cards in two columns need three rows, and the third holds only the fifth card.
    const int last = header + 3;
    EXPECT_TRUE(list->isHeaderRow(last + 1)) << "three rows of cards";
    EXPECT_EQ(list->cardCount(last), 1);
    EXPECT_EQ(list->cardAt(last, 1), std::nullopt);
    // A card alone in its row keeps the width of one column and does not stretch over the empty
    // cell.
    EXPECT_DOUBLE_EQ(list->cardRect(last, 0).width(), list->cardRect(header + 1, 1).width());
    // Each cell holds its own card, below the header rows before it too.
    s.cells().read(proxiesActionProvider)->updateCurrentUnfoldSet({QStringLiteral("Auto"), QStringLiteral("Games")});
    s.scene.settle();
    // Looked up after the change, because opening groups moves the rows: with "Auto" open, "Games"
    // has its header in row 5 and its two cards in row 6.
    const int games = view->headerRowOf(QStringLiteral("Games"));
    const auto nameAt = [&](int row, int column) {
        const std::optional<ProxyCardContent> card = list->contentOf(row, column);
        // An empty cell gives an empty string, which cannot be mistaken for a card, since a card's
        // text contains an @.
        return card ? card->key.proxy.name + u'@' + card->key.groupName : QString();
    };
    EXPECT_EQ(nameAt(header + 1, 0), QStringLiteral("Tokyo@Auto"));
    EXPECT_EQ(nameAt(last, 0), QStringLiteral("Singapore@Auto"));
    EXPECT_EQ(nameAt(games + 1, 1), QStringLiteral("Seoul fast@Games"));
    // The lookup key joins the group and the proxy with a dot, and the answer is the row and the
    // column.
    EXPECT_EQ(list->placeOf(QStringLiteral("Games.Seoul fast")), (std::pair{games + 1, 1}));
    EXPECT_DOUBLE_EQ(list->cardRect(header + 1, 0).left(), 18) << "18 px in from the side";
    EXPECT_DOUBLE_EQ(list->cardRect(header + 1, 1).right(), 480 - 18);
}

TEST(ProxiesListView, LooksLikeGroupsInEachIconStyle)
{
    ListScene s;
    ProxiesListView *view = s.open(QSize(480, 800), {"Auto", "Games"}, {{"Media 🎬", "Paris"}});
    struct Shot
    {
        const char *name;
        ProxiesIconStyle style;
        colour::Brightness brightness;
        QSize size;
    };
    const Shot shots[] = {
        {"filled-480", ProxiesIconStyle::filled, colour::Brightness::light, {480, 800}},
        {"filled-480-dark", ProxiesIconStyle::filled, colour::Brightness::dark, {480, 800}},
        {"plain-1100", ProxiesIconStyle::plain, colour::Brightness::light, {1100, 700}},
        {"plain-1100-dark", ProxiesIconStyle::plain, colour::Brightness::dark, {1100, 700}},
        {"hidden-480", ProxiesIconStyle::hidden, colour::Brightness::light, {480, 800}},
        {"hidden-1100-dark", ProxiesIconStyle::hidden, colour::Brightness::dark, {1100, 700}},
    };
    // Style, brightness and size are all set again for every shot, since the scene keeps them from
    // one shot to the next.
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        s.style([&](ProxiesStyleProps &props) { props.iconStyle = shot.style; });
        s.scene.setBrightness(shot.brightness);
        s.scene.resize(shot.size);
        EXPECT_TRUE(s.scene.expectLooksLike(shot.name));
    }
    // Reads the width left by the last shot, so the table has to end with one that is 1100 px
    // wide.
    EXPECT_EQ(view->columns(), 5) << "1100 px less the 36 px margin";

    // A pinned header over scrolled cards.
    s.style([](ProxiesStyleProps &props) { props.iconStyle = ProxiesIconStyle::filled; });
    // Replaces the open set, so "Auto" and "Games" close and only "Big" shows cards.
    s.cells().read(proxiesActionProvider)->updateCurrentUnfoldSet(OrderedSet<QString>{QStringLiteral("Big")});
    for (const auto &[size, brightness, name] :
         {std::tuple{QSize(480, 500), colour::Brightness::light, "pinned-480"},
          std::tuple{QSize(480, 500), colour::Brightness::dark, "pinned-480-dark"},
          std::tuple{QSize(1100, 400), colour::Brightness::light, "pinned-1100"}}) {
        SCOPED_TRACE(name);
        s.scene.setBrightness(brightness);
        s.scene.resize(size);
        // The offset is taken after the resize, because another width can change the number of
        // columns and with it the place of each group. The extra 60 px move the list into the
        // block, so that the header is pinned over cards.
        s.jumpTo(view->groupOffsets().offsetOf(QStringLiteral("Big")) + 60);
        ASSERT_EQ(view->list()->stuckRow(), view->headerRowOf(QStringLiteral("Big")));
        EXPECT_TRUE(s.scene.expectLooksLike(name));
    }
}

TEST(ProxiesListView, ShowsTheEmptyAndTheNoResultsStates)
{
    ListScene s;
    s.useProfiles({profile(1)}, 1);
    s.setGroups({});
    ProxiesListView *view = s.mount(QSize(480, 700));
    // With no groups at all the list counts as empty; groups that a search filters out completely
    // lead to noResults instead, further down.
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_TRUE(s.scene.expectLooksLike("empty-480"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.resize(QSize(1100, 700));
    EXPECT_TRUE(s.scene.expectLooksLike("empty-1100-dark"));

    s.setGroups(someGroups());
    s.cells().notifier(queryProvider(QueryTag::proxies)).setValue(QStringLiteral("nothing like it"));
    s.scene.settle();
    // The first settle lets the new state in, the second on the clock leaves time for the switch
    // between states to run, and the settle after it brings the window up to date before the
    // picture is compared.
    s.scene.clock().advance(1s);
    s.scene.settle();
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    EXPECT_TRUE(s.scene.expectLooksLike("no-results-1100-dark"));
    s.scene.setBrightness(colour::Brightness::light);
    s.scene.resize(QSize(480, 700));
    EXPECT_TRUE(s.scene.expectLooksLike("no-results-480"));

    s.cells().notifier(queryProvider(QueryTag::proxies)).setValue(QString());
    s.scene.settle();
    s.scene.clock().advance(1s);
    s.scene.settle();
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::content);
    // Clearing the search brings back all five groups, as headers only, because the profile has
    // none open.
    EXPECT_EQ(view->list()->rowCount(), 5);
}

// Serves fixed bytes per URL and counts reads; a URL without bytes fails.
class IconReader
{
public:
    IconReader()
    {
        // Both stores are emptied first, so an icon left by an earlier test cannot be shown
        // without a read being counted.
        remoteIcons().clear();
        clearDecodedImages();
        // The installed function holds `this`, so the reader has to outlive every view that may
        // ask for an icon. The reader it replaces is kept and put back by the destructor.
        _previous = setRemoteIconReader([this](QString url) { return read(url); });
    }
    ~IconReader()
    {
        setRemoteIconReader(std::move(_previous));
        remoteIcons().clear();
    }
    // Not copyable, since the installed function would go on pointing to the first object and both
    // destructors would put a reader back.
    IconReader(const IconReader &) = delete;
    IconReader &operator=(const IconReader &) = delete;

    QMap<QString, QByteArray> files;
    QStringList reads;

private:
    QCoro::AsyncGenerator<QByteArray> read(QString url)
    {
        // Recorded before the lookup, so failed requests are counted as well. The exception
        // reaches whoever iterates the generator.
        reads.append(url);
        if (!files.contains(url))
            throw std::runtime_error("no such icon");
        QByteArray file = files.value(url);
        co_yield file;
    }

    RemoteIconReader _previous;
};

QByteArray pngOf(const QColor &colour)
{
    QImage image(QSize(48, 48), QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

TEST(ProxiesListView, GroupIconsAreAskedForOnceAndTheMonogramStandsInForThem)
{
    // Declared before the scene and so destroyed after it, which keeps the reader in place for as
    // long as the view exists.
    IconReader reader;
    const QString red = QStringLiteral("https://icons.example/red.png");
    const QString missing = QStringLiteral("https://icons.example/missing.png");
    reader.files.insert(red, pngOf(QColor(255, 0, 0)));
    ListScene s;
    s.useProfiles({profile(1)}, 1);
    Group withIcon = group("Red", members({"a"}));
    withIcon.icon = red;
    Group failing = group("Lost", members({"b"}));
    failing.icon = missing;
    s.setGroups({withIcon, failing});
    ProxiesListView *view = s.mount(QSize(480, 300));

    // The red pixels inside a group's icon box.
    const auto redIn = [&](const QString &name) {
        // Grabs the whole canvas and finds the header in it as partCentre() does, by adding the
        // scroll offset to the drawn rectangle.
        const QImage image = view->list()->canvas()->grab().toImage();
        const int row = view->headerRowOf(name);
        const QRectF drawn = view->list()->drawnRect(row).translated(0, view->list()->scrollOffset());
        const ProxyGroupHeader header;
        const QRect box =
            header.layout(*view->headerOf(name), drawn.size(), s.scene.look()).icon.translated(drawn.topLeft()).toRect();
        // QRect's bottom() and right() name the last pixel inside, so the loops include them. Only
        // strong red is counted, and the paler pixels of blended edges are left out.
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    ++n;
        return n;
    };
    EXPECT_TRUE(spinUntil([&] { return redIn(QStringLiteral("Red")) > 50; })) << "painted once it arrives";
    // This icon has no bytes, so its read fails and the group keeps its monogram, which must not
    // be red for the count to mean anything.
    EXPECT_EQ(redIn(QStringLiteral("Lost")), 0);
    for (const auto style : {ProxiesIconStyle::plain, ProxiesIconStyle::filled}) {
        s.style([style](ProxiesStyleProps &p) { p.iconStyle = style; });
        view->list()->canvas()->repaint();
        // Checked straight after the change of style and without spinning, so the icon has to come
        // from what is already held.
        EXPECT_GT(redIn(QStringLiteral("Red")), 50) << "a held icon shows at once";
    }
    // Read after the style changes and repaints, so it also shows that the failed icon was not
    // asked for again.
    EXPECT_EQ(reader.reads, (QStringList{red, missing})) << "each asked for once";
    EXPECT_TRUE(s.scene.expectLooksLike("icons-480"));
}

} // namespace proxieslistviewtest
