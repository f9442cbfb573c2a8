// The proxy groups of a custom profile under the editor's overview, over the
// real store and the stand-in core: copies under numbered names (as names,
// and in the stored list after a reload), the header's actions for the
// selection and sort mode, taps, menus and Back in each mode, reordering,
// the rows' problems and what a change of one group rebuilds, the delete
// question and its failures, and the section's golden images.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/ui_services/dialog_service.h"
#include "app/actions/proxy_group_form_action.h"
#include "app/actions/proxy_groups_action.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/proxy_names.h"
#include "app/views/profiles/custom/edit_proxy_group_view.h"
#include "app/views/profiles/custom/proxy_group_item.h"
#include "app/views/profiles/custom/proxy_groups_content.h"
#include "app/views/profiles/custom/proxy_groups_section.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/scaffold/app_bar_action_button.h"

#include <QApplication>
#include <QBuffer>
#include <QTest>
#include <QCoroFuture>
#include <QPromise>
#include <QImage>

namespace proxygroupstest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

// Tests the groups section at three levels. Plain tests call duplicatedGroups,
// proxyGroupsSectionContentOf and the selection helpers with values; ProxyGroupsTest stores
// groups, opens the editor on them and works the section through clicks or calls;
// ProxyGroupsScreensTest builds on that fixture for the images. One table of duplication cases
// serves both the plain test and the stored one, so the two must agree. The page follows a change
// with a delay, which is why the tests settle before they look at widgets and drain before they
// read the store.
constexpr qint64 kProfile = 151;

// Adds an order key to a selector group. The default member DIRECT exists without further setup,
// so such a group shows no problem unless a test gives it another member.
ProxyGroup group(qint64 id, const QString &name, const QString &order, QList<QString> members = {u"DIRECT"_s})
{
    ProxyGroup g = selectGroup(id, name, std::move(members));
    g.order = order;
    return g;
}

// Keeps the order of the groups, so comparing the result checks their places as well as their
// names.
QStringList namesOf(const QList<ProxyGroup> &groups)
{
    QStringList out;
    for (const ProxyGroup &g : groups)
        out.append(g.name);
    return out;
}

// The groups named in `names`, keyed a0, a1, … in that order, ids from 1.
QList<ProxyGroup> groupsNamed(const QStringList &names)
{
    QList<ProxyGroup> out;
    for (int i = 0; i < names.size(); ++i)
        out.append(group(i + 1, names.at(i), QStringLiteral("a%1").arg(i)));
    return out;
}

// One starting list, the groups to copy from it and the list expected afterwards. Holding the
// whole list lets one row check both the names given and the places taken.
struct DuplicationCase
{
    const char *what;
    QStringList groups;
    // Names in use by proxies instead of groups. A copy must avoid these too.
    QStringList customProxies;
    // Given by name for reading; idsNamed turns them into the ids that the duplicating calls
    // expect.
    QStringList copied;
    // The stored list afterwards, in order.
    QStringList after;
};

const QList<DuplicationCase> &duplicationCases()
{
    static const QList<DuplicationCase> cases = [] {
        // X and X-01 to X-99 make a hundred groups, so no two-digit number is left and the copy
        // has to become X-100.
        QStringList many{u"X"_s};
        for (int n = 1; n <= 99; ++n)
            many.append(numberedName(u"X"_s, n));
        QStringList manyAfter = many;
        // The source X is at index 0, so its copy belongs at index 1, ahead of X-01 despite the
        // higher number.
        manyAfter.insert(1, u"X-100"_s);
        // A copy's name is the base without its numbered suffix plus the lowest free number. A-100
        // has the base A, so its copy is A-01; Proxy-2 keeps its single digit and gives
        // Proxy-2-01. In the last row HK finds 01 taken and gets 02, then HK-01, also with base
        // HK, must see that fresh 02 and gets 03.
        return QList<DuplicationCase>{
            {"a first copy", {u"HK"_s, u"US"_s}, {}, {u"HK"_s}, {u"HK"_s, u"HK-01"_s, u"US"_s}},
            {"a copy of a copy takes the base's next number",
             {u"HK"_s, u"HK-01"_s}, {}, {u"HK-01"_s}, {u"HK"_s, u"HK-01"_s, u"HK-02"_s}},
            {"one digit is no numbered suffix", {u"Proxy-2"_s}, {}, {u"Proxy-2"_s}, {u"Proxy-2"_s, u"Proxy-2-01"_s}},
            {"three digits are one", {u"A-100"_s}, {}, {u"A-100"_s}, {u"A-100"_s, u"A-01"_s}},
            {"a custom proxy's name is taken", {u"HK"_s}, {u"HK-01"_s}, {u"HK"_s}, {u"HK"_s, u"HK-02"_s}},
            {"past ninety-nine", many, {}, {u"X"_s}, manyAfter},
            {"the last group's copy goes last", {u"A"_s, u"B"_s}, {}, {u"B"_s}, {u"A"_s, u"B"_s, u"B-01"_s}},
            {"copies of one run avoid each other",
             {u"HK"_s, u"HK-01"_s}, {}, {u"HK"_s, u"HK-01"_s},
             {u"HK"_s, u"HK-02"_s, u"HK-01"_s, u"HK-03"_s}},
        };
    }();
    return cases;
}

// A name without a group adds nothing and raises no error, so a misspelt case would copy fewer
// groups and fail on the resulting list.
QSet<qint64> idsNamed(const QList<ProxyGroup> &groups, const QStringList &names)
{
    QSet<qint64> out;
    for (const ProxyGroup &g : groups) {
        if (names.contains(g.name))
            out.insert(g.id);
    }
    return out;
}

// Checks the names alone, before any store is involved. The places of the copies are checked by
// the stored counterpart of this test.
TEST(DuplicatedGroups, NamesEachCopyWithTheFirstFreeNumber)
{
    for (const DuplicationCase &c : duplicationCases()) {
        SCOPED_TRACE(c.what);
        const QList<ProxyGroup> groups = groupsNamed(c.groups);
        // The result maps the id of each source to its copy, so it has no order of its own.
        const QHash<qint64, ProxyGroup> copies = duplicatedGroups(groups, idsNamed(groups, c.copied), c.customProxies);
        // Striking the original names from the final list leaves the names of the copies in list
        // order: HK, HK-01, US without HK and US leaves HK-01.
        QStringList expected = c.after;
        for (const QString &name : c.groups)
            expected.removeOne(name);
        QStringList named;
        // Walks the sources in list order to give the unordered copies an order that can be
        // compared.
        for (const ProxyGroup &source : groups) {
            if (copies.contains(source.id))
                named.append(copies.value(source.id).name);
        }
        EXPECT_EQ(named, expected) << "in the order of their sources";
        for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
            EXPECT_NE(it.value().id, it.key()) << "a fresh id";
            // idsNamed with the full list of names yields the ids of the existing groups, so a
            // copy may clash with none of them, not just with its own source.
            EXPECT_FALSE(QSet<qint64>(idsNamed(groups, c.groups)).contains(it.value().id));
        }
    }
}

// Feeds the ids, the raw selection and the sort flag to one function and checks what the header,
// the rows and Back are to do with them.
TEST(ProxyGroupsSectionContentOf, HeaderActionsFollowTheSelectionAndSortMode)
{
    struct Case
    {
        const char *what;
        // No value means the groups are still loading; an empty list means they are loaded and
        // there are none. The two give different bodies.
        std::optional<QList<qint64>> ids;
        QSet<qint64> selected;
        bool sorting;
        ProxyGroupsBody body;
        QList<ProxyGroupsHeaderAction> actions;
        // The selection after ids without a group are dropped. It can be smaller than the one
        // passed in.
        QSet<qint64> selection;
        // Whether Back has a mode to leave first, which is so during a selection or in sort mode.
        bool guard;
    };
    using A = ProxyGroupsHeaderAction;
    // Sorting is offered from two groups on, but stays on offer with one group while sort mode is
    // active, or the mode could not be left from the header. In the last case the selected id 7 is
    // not among 1 and 2, so the result is the same as with no selection.
    const QList<Case> cases = {
        {"loading", std::nullopt, {}, false, ProxyGroupsBody::loading, {A::add}, {}, false},
        {"no groups", QList<qint64>{}, {}, false, ProxyGroupsBody::empty, {A::add}, {}, false},
        {"one group offers no sorting", QList<qint64>{1}, {}, false, ProxyGroupsBody::list, {A::add}, {}, false},
        {"two do", QList<qint64>{1, 2}, {}, false, ProxyGroupsBody::list, {A::sort, A::add}, {}, false},
        {"sort mode stays with one group", QList<qint64>{1}, {}, true, ProxyGroupsBody::list, {A::sort, A::add}, {},
         true},
        {"a selection", QList<qint64>{1, 2}, {2}, false, ProxyGroupsBody::list, {A::delete_, A::selectAll}, {2}, true},
        {"ids of groups gone never count", QList<qint64>{1, 2}, {7}, false, ProxyGroupsBody::list,
         {A::sort, A::add}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProxyGroupsSectionContent content = proxyGroupsSectionContentOf(c.ids, c.selected, c.sorting);
        EXPECT_EQ(content.body, c.body);
        EXPECT_EQ(content.actions, c.actions);
        EXPECT_EQ(content.selection, c.selection);
        // Selecting follows from the filtered selection, so a leftover id cannot hold the section
        // in selection mode.
        EXPECT_EQ(content.selecting, !c.selection.isEmpty());
        EXPECT_EQ(content.leaveGuard, c.guard);
    }
    const ProxyGroupsSectionContent three = proxyGroupsSectionContentOf(QList<qint64>{1, 2, 3}, {}, false);
    EXPECT_EQ(three.rows, (QList<ProxyGroupRowPlace>{{1, ItemPosition::start},
                                                     {2, ItemPosition::middle},
                                                     {3, ItemPosition::end}}));
    // A single row is both first and last and needs its own position.
    EXPECT_EQ(proxyGroupsSectionContentOf(QList<qint64>{4}, {}, false).rows.first().position,
              ItemPosition::startAndEnd);
}

// Both helpers return a new set and leave the one they are given alone, so the results can be
// compared directly.
TEST(ProxyGroupsSelection, SelectAllClearsOnlyAFullSelection)
{
    const QList<qint64> ids{1, 2, 3};
    EXPECT_EQ(selectAllOf({1, 2, 3}, ids), QSet<qint64>());
    // A partial selection is completed, not inverted: with 2 selected the result is 1, 2 and 3.
    EXPECT_EQ(selectAllOf({2}, ids), (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(selectAllOf({}, ids), (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(toggledOf({1}, 1), QSet<qint64>());
    EXPECT_EQ(toggledOf({1}, 2), (QSet<qint64>{1, 2}));
}

// A usage query that fails.
class FailingUsage final : public ProxyGroupsAction
{
public:
    using ProxyGroupsAction::ProxyGroupsAction;
    QCoro::Task<QStringList> groupsInUse(qint64, QSet<qint64>) override
    {
        throw MessageException(u"The store is gone"_s);
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the call itself instead of being raised when the task is awaited.
        co_return QStringList();
    }
};

// A usage query that answers once its gate is opened.
class HeldUsage final : public ProxyGroupsAction
{
public:
    using ProxyGroupsAction::ProxyGroupsAction;
    QCoro::Task<QStringList> groupsInUse(qint64 profileId, QSet<qint64> ids) override
    {
        // Counted before the wait, so a test can tell that the query has begun and is now held.
        ++asked;
        QFuture<void> opened = gate.future();
        co_await opened;
        // Counted once the gate has opened, which lets a test wait for the query to move on after
        // the page is gone.
        ++released;
        const QStringList names = co_await ProxyGroupsAction::groupsInUse(profileId, ids);
        co_return names;
    }
    // Finishing the promise resumes the queries waiting on its future. It is meant for one use: a
    // finished gate stays open, so a later query would not be held.
    void open()
    {
        gate.start();
        gate.finish();
    }
    QPromise<void> gate;
    int asked = 0;
    int released = 0;
};

// Stores a profile, opens its editor and keeps a handle on the groups section. Tests call open
// first, as the section is null until then.
class ProxyGroupsTest : public CustomProfileTest
{
protected:
    void SetUp() override
    {
        CustomProfileTest::SetUp();
        sceneArea = QStringLiteral("proxy_groups");
    }

    // The editor of a profile with `parts`, the group form's route recorded.
    CustomProxyGroupsSection *open(const CustomParts &parts, QSize size = QSize(400, 800), qint64 profileId = kProfile,
                                   bool realForm = false)
    {
        // The profile has to be in the store before the page opens, because the page loads it by
        // id.
        storeCustom(customProfile(profileId, u"Groups"_s), parts);
        openScene(size, [this, realForm](Routes &table) {
            if (realForm) {
                fillProxyGroupFormRoute(table);
                return;
            }
            // Records the request and returns at once, so a tap leaves the editor in front and the
            // test can look at what was asked for. No group in the record stands for a new one.
            table.customProfile.proxyGroupForm = [this](QWidget *, qint64 profileId,
                                                        std::optional<ProxyGroup> opened) -> QCoro::Task<> {
                formsOpened.append({profileId, std::move(opened)});
                co_return;
            };
        });
        openPage(profileId);
        section = view->groups();
        // The groups arrive after the page does, so tests would otherwise start on the loading
        // state and find no rows.
        settleUntil([&] { return section->content().body != ProxyGroupsBody::loading; });
        settle();
        return section;
    }
    [[nodiscard]] CustomParts threeGroups() const
    {
        return {.groups = {group(1, u"A"_s, u"a0"_s), group(2, u"B"_s, u"a1"_s), group(3, u"C"_s, u"a2"_s)}};
    }
    // Settles first so that rows due from the last change exist. The result can be null when the
    // id has no row.
    [[nodiscard]] ProxyGroupItem *row(qint64 id)
    {
        settle();
        return section->rowOf(id);
    }
    // Waits for pending writes and then reads the store, not the page. It reads kProfile, so it
    // does not suit a test that opens another profile.
    [[nodiscard]] QStringList storedNames()
    {
        drain();
        return namesOf(storedGroups(kProfile));
    }
    // Goes through the navigator as Back does, so a page with an open mode can refuse to close.
    void back()
    {
        navigator->maybePop();
        settle();
    }

    // Becomes null by itself when the section is destroyed, which a test below uses to see that
    // the editor is really gone.
    QPointer<CustomProxyGroupsSection> section;
    QList<std::pair<qint64, std::optional<ProxyGroup>>> formsOpened;
};

// Runs the shared table through the section and the store, so the order keys given to the copies
// are tested together with their names.
TEST_F(ProxyGroupsTest, CopiesAreStoredRightAfterTheirSourcesUnderNumberedNames)
{
    qint64 profileId = 2000;
    for (const DuplicationCase &c : duplicationCases()) {
        SCOPED_TRACE(c.what);
        ++profileId;
        // Each case has its own profile and its own range of ids, since the cases share one store.
        // Group 1 of profile 2001 gets id 2001001, and its custom proxies start at 2001500; even
        // the case with a hundred groups ends at 2006100, well below its proxies.
        QList<ProxyGroup> groups = groupsNamed(c.groups);
        for (ProxyGroup &g : groups)
            g.id += profileId * 1000;
        CustomParts parts{.groups = groups};
        QList<QString> members;
        for (int i = 0; i < c.customProxies.size(); ++i) {
            parts.proxies.append(httpProxy(profileId * 1000 + 500 + i, c.customProxies.at(i), 8100 + i));
            members.append(c.customProxies.at(i));
        }
        // A custom proxy counts for the profile once one of its groups names it.
        if (!members.isEmpty())
            parts.groups.first().proxies = members;
        open(parts, QSize(400, 800), profileId);
        section->duplicate(idsNamed(parts.groups, c.copied));
        drain();
        // Asks the store directly, so the order comes from the saved keys and not from a list the
        // page still holds.
        EXPECT_EQ(namesOf(awaitTask(ProxyGroupsDao(db()).query(profileId).get())), c.after) << "after a reload";
        closeScene();
    }
}

// Fills many fields of a group before copying it, so that a field left behind by the copy shows up
// in the comparison.
TEST_F(ProxyGroupsTest, ACopyKeepsEverythingButItsIdNameAndKey)
{
    ProxyGroup full = group(1, u"HK"_s, u"a0"_s, {u"DIRECT"_s, u"REJECT"_s});
    full.type = GroupType::URLTest;
    full.use = QList<QString>{u"Sub"_s};
    full.filter = u"hk`sg"_s;
    full.excludeFilter = u"test"_s;
    full.interval = 300;
    full.tolerance = 50;
    full.icon = u"https://icons.test/hk.png"_s;
    full.memberLayout = QList<QString>{u"filter"_s, u"proxy"_s};
    open({.groups = {full, group(2, u"US"_s, u"a1"_s)}});
    // Enters both modes before the copy is made, to see that copying disturbs neither.
    section->toggle(2);
    section->toggleSorting();
    section->duplicate({1});
    settle();
    // The comma makes the drain happen first; the read would otherwise be able to miss a pending
    // write.
    const QList<ProxyGroup> stored = (drain(), storedGroups(kProfile));
    ASSERT_EQ(namesOf(stored), (QStringList{u"HK"_s, u"HK-01"_s, u"US"_s}));
    const ProxyGroup &copy = stored.at(1);
    // Sets the three fields that must differ back to those of the source, so the remaining fields
    // are compared in one go.
    EXPECT_EQ(copy.copyWith([&](ProxyGroup &g) {
        g.id = 1;
        g.name = u"HK"_s;
        g.order = u"a0"_s;
    }),
              stored.at(0));
    // The copy's key has to fall strictly between a0 and a1. That puts it between its neighbours
    // without changing their keys.
    EXPECT_LT(*stored.at(0).order, *copy.order);
    EXPECT_LT(*copy.order, *stored.at(2).order);
    EXPECT_EQ(section->heldSelection(), QSet<qint64>{2}) << "the selection stays";
    EXPECT_TRUE(section->isSorting()) << "and so does sort mode";
}

TEST_F(ProxyGroupsTest, TheSortToggleShowsWithSeveralGroupsOrWhileSorting)
{
    open({.groups = {group(1, u"A"_s, u"a0"_s)}});
    EXPECT_FALSE(section->sortButton()->isVisibleTo(section));
    EXPECT_TRUE(section->addButton()->isVisibleTo(section));

    // Reaches two groups by copying, so the button has to appear in a section that is already
    // open.
    section->duplicate({1});
    settleUntil([&] { return section->content().rows.size() == 2; });
    ASSERT_TRUE(section->sortButton()->isVisibleTo(section));
    section->sortButton()->click();
    settle();
    ASSERT_TRUE(section->isSorting());
    EXPECT_TRUE(section->sortButton()->data().isSelected.value_or(false)) << "drawn selected while sorting";
    // Deletes through the action and not through the section, so sort mode is still on when one
    // group remains.
    scene->container().read(proxyGroupsActionProvider)->deleteGroups(kProfile, {1});
    settleUntil([&] { return section->content().rows.size() == 1; });
    EXPECT_TRUE(section->sortButton()->isVisibleTo(section)) << "sort mode can still be left";
    section->sortButton()->click();
    settle();
    EXPECT_FALSE(section->isSorting());
    // With one group and the mode left, there is no reason to show the toggle any longer.
    EXPECT_FALSE(section->sortButton()->isVisibleTo(section));
}

// The section gets no call to end the selection here. The mode has to end because the selected id
// is no longer in the list.
TEST_F(ProxyGroupsTest, ASelectedGroupDeletedElsewhereLeavesNoSelection)
{
    open(threeGroups());
    row(2)->checkBox()->click();
    settle();
    ASSERT_TRUE(section->content().selecting);
    EXPECT_TRUE(section->selectionActions()->isVisibleTo(section));
    EXPECT_FALSE(section->addButton()->isVisibleTo(section));
    // As the group's own form deletes it.
    scene->container().notifier(proxyGroupsProvider(kProfile)).delAll({2});
    settleUntil([&] { return section->content().rows.size() == 2; });
    EXPECT_FALSE(section->content().selecting);
    EXPECT_TRUE(section->addButton()->isVisibleTo(section)) << "Add is back";
    EXPECT_FALSE(section->selectionActions()->isVisibleTo(section));
}

// Begins with one of three selected, so the first press has to complete the selection and the
// second has to clear it.
TEST_F(ProxyGroupsTest, SelectAllSelectsAllUnlessAllAreSelected)
{
    open(threeGroups());
    row(1)->checkBox()->click();
    settle();
    section->selectAllButton()->click();
    settle();
    EXPECT_EQ(section->content().selection, (QSet<qint64>{1, 2, 3}));
    for (const qint64 id : {1, 2, 3})
        EXPECT_TRUE(row(id)->content().selected) << id;
    section->selectAllButton()->click();
    settle();
    EXPECT_FALSE(section->content().selecting);
    EXPECT_FALSE(row(1)->checkBox()->value());
}

// Follows the same row through both modes: a tap opens the form with nothing selected and changes
// the selection otherwise.
TEST_F(ProxyGroupsTest, InSelectionModeATapTogglesAndRowsHaveNoMenu)
{
    open(threeGroups());
    ASSERT_TRUE(section->menuOf(1)->enabled()) << "a menu while nothing is selected";
    row(1)->tap();
    settle();
    ASSERT_EQ(formsOpened.size(), 1);
    EXPECT_EQ(formsOpened.first().second->name, u"A"_s) << "a tap opens the group";
    EXPECT_EQ(formsOpened.first().first, kProfile);

    row(2)->checkBox()->click();
    settle();
    EXPECT_TRUE(row(2)->item()->isEnabled());
    row(1)->tap();
    settle();
    // The count is still the one from before the selection began, so the second tap went to the
    // selection alone.
    EXPECT_EQ(formsOpened.size(), 1) << "no form while selecting";
    EXPECT_EQ(section->content().selection, (QSet<qint64>{1, 2}));
    for (const qint64 id : {1, 2, 3})
        EXPECT_FALSE(section->menuOf(id)->enabled()) << id;
    row(2)->checkBox()->click();
    settle();
    // Row 2 was the first one selected; taking it out leaves 1 and the mode goes on.
    EXPECT_EQ(section->content().selection, QSet<qint64>{1}) << "the check box toggles while selecting too";
    EXPECT_TRUE(row(1)->item()->isEnabled());
}

TEST_F(ProxyGroupsTest, AddOpensTheFormOfANewGroup)
{
    open(threeGroups());
    section->addButton()->click();
    settle();
    ASSERT_EQ(formsOpened.size(), 1);
    EXPECT_EQ(formsOpened.first().first, kProfile);
    EXPECT_FALSE(formsOpened.first().second.has_value()) << "the form starts from a new group";
}

// Uses the real form route, where the other tests only record the request, to see which group the
// form really edits.
TEST_F(ProxyGroupsTest, TheFormStartsFromANewSelectorOrTheTappedGroup)
{
    struct Case
    {
        const char *what;
        std::optional<qint64> tapped;
        QString name;
        bool isNew;
    };
    const QList<Case> cases = {{"Add", std::nullopt, QString(), true}, {"a tap on B", 2, u"B"_s, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(threeGroups(), QSize(400, 800), kProfile, true);
        if (c.tapped)
            row(*c.tapped)->tap();
        else
            section->addButton()->click();
        // The form is shown some time after the tap, so the test waits for its view and then
        // asserts it, which gives a clear failure if it never comes.
        settleUntil([&] { return descendantOf<EditProxyGroupView>(&scene->window()) != nullptr; });
        EditProxyGroupView *form = descendantOf<EditProxyGroupView>(&scene->window());
        ASSERT_NE(form, nullptr);
        const ProxyGroup edited = form->action(proxyGroupFormActionProvider)->edited();
        EXPECT_EQ(edited.name, c.name);
        // True of both cases: B was made as a selector, and a new group starts as one.
        EXPECT_EQ(edited.type, GroupType::Selector);
        EXPECT_EQ(form->isNew(), c.isNew);
        closeScene();
    }
}

// Each mode takes one Back for itself. The second Back finds no guard and closes the editor.
TEST_F(ProxyGroupsTest, BackLeavesTheModeFirstThenTheEditor)
{
    for (const bool sorting : {false, true}) {
        SCOPED_TRACE(sorting ? "sort mode" : "selection mode");
        open(threeGroups());
        if (sorting)
            section->toggleSorting();
        else
            row(3)->checkBox()->click();
        settle();
        ASSERT_TRUE(section->isGuarding());
        back();
        EXPECT_EQ(currentView(), view.data()) << "the editor stays";
        EXPECT_FALSE(section->isSorting());
        EXPECT_FALSE(section->content().selecting);
        EXPECT_FALSE(section->isGuarding());
        back();
        // Closing takes a while, so the wait for no current view doubles as the check that the
        // editor left.
        settleUntil([&] { return currentView() == nullptr; });
    }
}

// A new profile's editor could have its own question on leaving. With a group selected, Back must
// be used up by the selection before it gets that far.
TEST_F(ProxyGroupsTest, BackInANewProfilesSelectionKeepsTheEditorAndAsksNothing)
{
    storeCustom(customProfile(kProfile, u"Groups"_s));
    openScene();
    CustomProfileView *page = openNew();
    ASSERT_NE(page, nullptr);
    CustomProxyGroupsSection *groups = page->groups();
    (void)scene->container().notifier(proxyGroupsProvider(page->profileId())).put(group(7, u"G"_s, u"a0"_s));
    settleUntil([&] { return groups->content().rows.size() == 1; });
    groups->toggle(7);
    settle();
    back();
    EXPECT_EQ(currentView(), page);
    EXPECT_FALSE(groups->content().selecting);
    EXPECT_TRUE(answers->asked().isEmpty());
}

TEST_F(ProxyGroupsTest, ADragStoresTheNewOrder)
{
    struct Case
    {
        const char *what;
        int from;
        int to;
        QStringList stored;
    };
    // The target index counts in the list without the moved row: taking A out leaves B and C, and
    // index 2 is then behind C.
    const QList<Case> cases = {
        {"the third to the top", 2, 0, {u"C"_s, u"A"_s, u"B"_s}},
        {"the first to the end", 0, 2, {u"B"_s, u"C"_s, u"A"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(threeGroups());
        section->toggleSorting();
        settle();
        // Calls the list's own move directly, which spares the test the mouse movement of a drag.
        section->list()->reorderItem(c.from, c.to);
        settle();
        EXPECT_EQ(storedNames(), c.stored) << "after a reload";
        closeScene();
    }
}

TEST_F(ProxyGroupsTest, ARowShowsItsProblemsAndOnlyItsOwnChangeRebuildsIt)
{
    // No proxy or group is called ghost at first, so the second group alone has a problem.
    open({.groups = {group(1, u"Fine"_s, u"a0"_s), group(2, u"Broken"_s, u"a1"_s, {u"ghost"_s}),
                     group(3, u"Other"_s, u"a2"_s)}});
    ProxyGroupItem *fine = row(1);
    ProxyGroupItem *broken = row(2);
    ASSERT_TRUE(fine && broken);
    EXPECT_FALSE(fine->issueButton()->isVisibleTo(fine));
    EXPECT_FALSE(fine->content().invalid());
    EXPECT_TRUE(broken->issueButton()->isVisibleTo(broken));
    EXPECT_TRUE(broken->content().invalid());
    EXPECT_EQ(broken->issueButton()->message(), u"These proxies or policies do not exist: ghost"_s);
    EXPECT_EQ(broken->content().type, u"Selector"_s);

    // The counts are taken once the rows are at rest. Any later increase is caused by the change
    // that follows.
    const int fineBuilds = fine->applied();
    const int otherBuilds = row(3)->applied();
    const int brokenBuilds = broken->applied();
    // A custom proxy of that name mends the one group only.
    scene->container().notifier(customProxiesProvider).put(httpProxy(90, u"ghost"_s, 8190));
    settleUntil([&] { return !broken->content().invalid(); });
    EXPECT_FALSE(broken->issueButton()->isVisibleTo(broken));
    EXPECT_GT(broken->applied(), brokenBuilds);
    // Rows not concerned must not even be applied again, although the new proxy is visible to the
    // whole profile.
    EXPECT_EQ(fine->applied(), fineBuilds);
    EXPECT_EQ(row(3)->applied(), otherBuilds);
}

// Goes through cancel, dismissal and confirmation for groups in use, then through the menu for one
// that is not.
TEST_F(ProxyGroupsTest, DeleteAsksNamingTheGroupsStillInUse)
{
    CustomParts parts = threeGroups();
    parts.groups = {group(1, u"HK"_s, u"a0"_s), group(2, u"US"_s, u"a1"_s), group(3, u"Free"_s, u"a2"_s)};
    // The rule for US comes before the one for HK, and the groups are also selected in that order.
    // The question still has to say HK, US, so the order can only come from the list of groups.
    parts.rules = {Rule{.id = 40, .ruleAction = RuleAction::MATCH, .ruleTarget = u"US"_s, .order = u"a0"_s},
                   Rule{.id = 41, .ruleAction = RuleAction::DOMAIN, .content = u"a.test"_s, .ruleTarget = u"HK"_s,
                        .order = u"a1"_s}};
    open(parts);
    const QString inUse = u" is still named by rules, proxy groups, dialer proxies, DNS or NTP in this profile, which "
                          u"stop working once it is deleted. Are you sure you want to delete it?"_s;

    answers->answers = {false};
    section->toggle(2);
    section->toggle(1);
    awaitTask(section->deleteSelected());
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().last().text, u"HK, US"_s + inUse) << "in list order";
    EXPECT_EQ(answers->asked().last().title, u"Tip"_s);
    EXPECT_EQ(storedNames().size(), 3) << "Cancel deletes nothing";
    EXPECT_EQ(section->content().selection, (QSet<qint64>{1, 2})) << "and keeps the selection";

    // An empty answer stands for a dialog closed without a choice and must count as a refusal.
    answers->answers = {std::any()};
    awaitTask(section->deleteSelected());
    EXPECT_EQ(answers->asked().size(), 2);
    EXPECT_EQ(storedNames().size(), 3) << "nor does a dismissal";

    section->leaveModes();
    answers->answers = {true};
    // The text passed in is for groups not in use. HK is named by a rule, so the question that
    // lists it is asked instead.
    awaitTask(section->deleteGroups({1}, u"Are you sure you want to delete this proxy group?"_s));
    EXPECT_EQ(answers->asked().last().text, u"HK"_s + inUse);
    EXPECT_EQ(storedNames(), (QStringList{u"US"_s, u"Free"_s})) << "Confirm deletes it anyway";
    EXPECT_EQ(storedRules(kProfile).last().ruleTarget, u"HK"_s) << "the rule is left as it was";

    answers->answers = {true};
    const QList<CommonPopupMenuItem> menu = section->menuItems(3);
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu.at(0).label, u"Copy"_s);
    EXPECT_EQ(menu.at(1).label, u"Delete"_s);
    EXPECT_TRUE(menu.at(1).isDanger);
    menu.at(1).onPressed();
    // The menu entry starts the deletion without a task to await, so the test watches the store
    // until it is done.
    settleUntil([&] { return storedNames() == QStringList{u"US"_s}; });
    EXPECT_EQ(answers->asked().last().text, u"Are you sure you want to delete this proxy group?"_s);
}

// Two ways in which the usage query gives no usable answer: it fails, or its page closes first. A
// confirming answer stands ready in the first part, so an unwanted question would delete the
// group.
TEST_F(ProxyGroupsTest, AFailedOrOutlivedUsageQueryAsksNothing)
{
    extraOverrides = {proxyGroupsActionProvider.overrideWith(
        [](cells::Ref &ref) { return std::shared_ptr<ProxyGroupsAction>(std::make_shared<FailingUsage>(ref.container())); })};
    open(threeGroups());
    answers->answers = {true};
    awaitTask(section->deleteGroups({1}, u"Are you sure you want to delete this proxy group?"_s));
    EXPECT_TRUE(answers->asked().isEmpty());
    EXPECT_EQ(storedNames().size(), 3);
    closeScene();

    // Points into the action owned by the scene's container, so it may be used only while that
    // scene is open.
    HeldUsage *held = nullptr;
    extraOverrides = {proxyGroupsActionProvider.overrideWith([&held](cells::Ref &ref) {
        auto made = std::make_shared<HeldUsage>(ref.container());
        held = made.get();
        return std::shared_ptr<ProxyGroupsAction>(made);
    })};
    open(threeGroups());
    // Started without awaiting, because the task cannot end before the gate is opened further
    // down; awaiting it here would block the test.
    cells::spawn(section->deleteGroups({1}, u"Are you sure you want to delete this proxy group?"_s),
                 QStringLiteral("held delete"));
    settle();
    ASSERT_EQ(held->asked, 1);
    back();
    // The section must be destroyed before the gate opens, otherwise the answer would still find a
    // live page.
    settleUntil([&] { return !section; });
    held->open();
    // Shows that the query did go on after the page closed, so the absence of a question is not
    // merely due to it still waiting.
    settleUntil([&] { return held->released == 1; });
    settle();
    EXPECT_EQ(answers->open(), nullptr);
    EXPECT_TRUE(answers->asked().isEmpty());
    EXPECT_EQ(storedNames().size(), 3);
}

// Encodes a plain square in memory, so the icon needs neither a file nor a connection.
QByteArray pngOf(const QColor &colour)
{
    QImage image(QSize(48, 48), QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Serves one icon.
class OneIcon
{
public:
    OneIcon()
    {
        // Empties both caches first, so that an icon left by an earlier test cannot be drawn in
        // place of this one.
        remoteIcons().clear();
        clearDecodedImages();
        _previous = setRemoteIconReader([](QString url) { return read(url); });
    }
    ~OneIcon()
    {
        // Puts the earlier reader back and drops the cached icon, so later tests do not see this
        // one.
        setRemoteIconReader(std::move(_previous));
        remoteIcons().clear();
    }
    // A copy would restore the earlier reader a second time when destroyed, so copying is ruled
    // out.
    OneIcon(const OneIcon &) = delete;
    OneIcon &operator=(const OneIcon &) = delete;

    static inline const QString url = u"https://icons.test/web.png"_s;

private:
    static QCoro::AsyncGenerator<QByteArray> read(QString asked)
    {
        // Any other address fails, so an image cannot silently show this icon for a wrong request.
        if (asked != url)
            throw std::runtime_error("no such icon");
        co_yield pngOf(QColor(0x2e, 0x7d, 0x32));
    }

    RemoteIconReader _previous;
};

class ProxyGroupsScreensTest : public ProxyGroupsTest
{
protected:
    // Three rows that look different: one with an icon, one with a name too long for a narrow row,
    // and one with a member that does not exist.
    [[nodiscard]] CustomParts shown() const
    {
        ProxyGroup web = group(1, u"Web"_s, u"a0"_s);
        web.icon = OneIcon::url;
        ProxyGroup streaming = group(2, u"Streaming services across every region we know of"_s, u"a1"_s);
        streaming.type = GroupType::URLTest;
        ProxyGroup broken = group(3, u"Broken"_s, u"a2"_s, {u"ghost"_s});
        broken.type = GroupType::Fallback;
        return {.groups = {web, streaming, broken}};
    }
    void openAt(int width, const CustomParts &parts)
    {
        open(parts, QSize(width, 720));
        // Waits for the first row to be visible. Without groups there is no such row and the wait
        // ends at once, which lets the empty state use this too.
        settleUntil([&] { return section->rowOf(1) == nullptr || section->rowOf(1)->isVisible(); });
        settle();
    }
    // A fixture member is built before SetUp and destroyed after TearDown, so the reader is in
    // place for as long as a page may ask for the icon.
    OneIcon icon;
};

// Takes the four states one after another from a single open page. The modes are left in between,
// so that one image does not carry over the state of the one before.
TEST_F(ProxyGroupsScreensTest, TheListInEachMode)
{
    for (const int width : {400, 1000}) {
        const QString size = QString::number(width);
        openAt(width, shown());
        expectBoth(u"section-list-"_s + size);
        section->toggle(2);
        settle();
        expectBoth(u"section-selection-"_s + size);
        section->leaveModes();
        section->toggleSorting();
        settle();
        expectBoth(u"section-sorting-"_s + size);
        section->leaveModes();
        settle();
        // Opens the menu from its row and stops here if that fails, since the next image would
        // show the plain list.
        ASSERT_NE(section->menuOf(2)->openAtRow(), nullptr);
        settle();
        expectBoth(u"section-menu-"_s + size);
        closeScene();
    }
}

TEST_F(ProxyGroupsScreensTest, TheEmptyState)
{
    for (const int width : {400, 1000}) {
        openAt(width, {});
        expectBoth(u"section-empty-"_s + QString::number(width));
        closeScene();
    }
}

TEST_F(ProxyGroupsScreensTest, TheInUseQuestion)
{
    for (const int width : {400, 1000}) {
        CustomParts parts = shown();
        // Makes a rule name the Web group, which is what brings up the question about groups in
        // use.
        parts.rules = {Rule{.id = 40, .ruleAction = RuleAction::MATCH, .ruleTarget = u"Web"_s, .order = u"a0"_s}};
        openAt(width, parts);
        // The dialog is a route of its own, so one more than this count means it is open and a
        // return to the count means it has closed.
        const std::size_t before = navigator->routes().size();
        // The real message dialog, dismissed afterwards: nothing is deleted.
        const std::shared_ptr<Dialogs> recorded = installDialogs(std::make_shared<DialogService>());
        // The deletion waits for the dialog's answer, so it runs alongside while the test takes
        // the image and closes the dialog.
        cells::spawn(section->deleteGroups({1}, u"Are you sure you want to delete this proxy group?"_s),
                     QStringLiteral("delete"));
        settleUntil([&] { return navigator->routes().size() == before + 1; });
        settle();
        expectBoth(u"section-in-use-"_s + QString::number(width));
        QTest::keyClick(navigator->currentRoute()->page(), Qt::Key_Escape);
        settleUntil([&] { return navigator->routes().size() == before; });
        (void)installDialogs(recorded);
        // Escape gives no confirmation, so the three groups must still be stored.
        EXPECT_EQ(storedNames().size(), 3);
        closeScene();
    }
}

} // namespace proxygroupstest
