/*
 * Checks the proxy groups card and the sheet of a single group: their texts and colours, how the
 * card's list comes to rest on whole rows, and where the sheet first scrolls to. GroupsScene
 * replaces the providers for groups, chosen proxies and delays with test cells, so writing to a
 * cell and settling is enough to change what is shown. Delay tests end in RecordingProxiesAction,
 * which notes the call and marks the group as under test. Scrolling runs on the scene's clock,
 * advanced in 16 ms steps.
 */
#include "app/models/profile.h"
#include "app/models/proxies_view_state.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/notifier_mixin.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/views/dashboard/row_card.h"
#include "app/views/dashboard/setup/proxy_groups_card.h"
#include "app/views/dashboard/setup/proxy_groups_card_content.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_group_view.h"
#include "app/widgets/proxy/delay_color.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/text/text.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/scroll/scroll_physics.h"

#include "tests/views/dashboard/setup/setup_test_support.h"

#include <QWheelEvent>

#include "tests/views/dashboard/card_binding_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace proxygroupstest {

using namespace std::chrono_literals;

// The three holders add nothing to their base; each exists to give its cell a notifier type of its
// own. The cells start out empty and are written by the tests.
class GroupsHolder : public StartsFromDefault<QList<Group>>
{
};
const cells::NotifierProvider<GroupsHolder> groupsCell{"proxyGroupsTestGroups"};
class SelectedHolder : public StartsFromDefault<QMap<QString, QString>>
{
};
const cells::NotifierProvider<SelectedHolder> selectedCell{"proxyGroupsTestSelected"};
class DelaysHolder : public StartsFromDefault<QMap<QString, qint64>>
{
};
const cells::NotifierProvider<DelaysHolder> delaysCell{"proxyGroupsTestDelays"};

// Records the group tests; a test marks its group as under test until the
// test clears it.
class RecordingProxiesAction final : public ProxiesAction
{
public:
    explicit RecordingProxiesAction(cells::ProviderContainer &container)
        : ProxiesAction(container)
        , _container(container)
    {
    }
    // The mark is never removed here, so a group stays under test for the rest of the scene. The
    // update callback borrows groupName and must run before update() returns.
    QCoro::Task<> delayTestPageGroup(QString groupName, DelayTestPageGroupOptions options) override
    {
        tests.append(groupName);
        matchedSearch = options.matchSearch;
        _container.notifier(delayTestingGroupsProvider).update([&groupName](QSet<QString> testing) {
            testing.insert(groupName);
            return testing;
        });
        co_return;
    }
    QStringList tests;
    // Starts as true so that a later false can only come from a recorded call.
    bool matchedSearch = true;

private:
    cells::ProviderContainer &_container;
};

// Proxies are named P0, P1 and so on, so the number in a name is also its index in the group.
Group group(QString name, int proxies)
{
    Group g{.name = std::move(name)};
    for (int i = 0; i < proxies; ++i)
        g.all.append(Proxy{.name = QStringLiteral("P%1").arg(i), .type = QStringLiteral("ss")});
    return g;
}

// Tests can fill the cells before or after mounting a card or sheet, since the scene itself keeps
// them alive.
struct GroupsScene
{
    explicit GroupsScene(ScreenScene::Options options = {})
        : scene("dashboard_setup", withOverrides(std::move(options)))
    {
        // The delay texts are looked up by key.
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // A cell nobody watches starts over, so without these empty listeners values set before a
        // sheet is mounted would be lost.
        keep.push_back(scene.container().listen(groupsCell, [](const QList<Group> &) {}));
        keep.push_back(scene.container().listen(selectedCell, [](const QMap<QString, QString> &) {}));
        keep.push_back(scene.container().listen(delaysCell, [](const QMap<QString, qint64> &) {}));
        keep.push_back(scene.container().listen(delayTestingGroupsProvider, [](const QSet<QString> &) {}));
    }
    // Closes sheets while the scene is still whole; its members are destroyed after this body.
    ~GroupsScene() { setuptest::closeSheets<ProxyGroupSheet>(scene); }

    // Runs while scene is being initialised, so it may touch just the members declared before it.
    // The overrides keep this object's address, so it must not be moved.
    ScreenScene::Options withOverrides(ScreenScene::Options options)
    {
        options.overrides.append({
            visibleGroupsStateProvider.overrideWith(
                [](cells::Ref &ref) { return GroupsState{.value = ref.watch(groupsCell)}; }),
            selectedProxyNameProvider.overrideWith([](cells::Ref &ref, const QString &name) -> std::optional<QString> {
                // A group without an entry gives no value, which the views treat differently from
                // an empty name.
                const QMap<QString, QString> &selected = ref.watch(selectedCell);
                return selected.contains(name) ? std::optional<QString>(selected.value(name)) : std::nullopt;
            }),
            delayProvider.overrideWith([](cells::Ref &ref, const DelayKey &key) -> std::optional<qint64> {
                // Looks at the proxy name alone and ignores whatever else the key holds.
                const QMap<QString, qint64> &delays = ref.watch(delaysCell);
                return delays.contains(key.proxyName) ? std::optional<qint64>(delays.value(key.proxyName))
                                                      : std::nullopt;
            }),
            proxiesActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                // Runs when the provider is first read, so proxies stays null until something asks
                // for the action.
                proxies = std::make_shared<RecordingProxiesAction>(ref.container());
                return proxies;
            }),
        });
        return options;
    }
    void setGroups(QList<Group> groups)
    {
        scene.container().notifier(groupsCell).setValue(std::move(groups));
        scene.settle();
    }
    void select(const QString &group, const QString &proxy)
    {
        scene.container().notifier(selectedCell).update([&](QMap<QString, QString> map) {
            map.insert(group, proxy);
            return map;
        });
        scene.settle();
    }
    // Mounts the sheet directly, without a card to open it. Groups and selection should be set
    // before, as the first scroll position depends on them.
    ProxyGroupSheet *mountSheet(const QString &name, QSize size)
    {
        auto *sheet = scene.mount(makeScreen<ProxyGroupSheet>(name, &scene.window()), size);
        scene.settle();
        return sheet;
    }

    // Declared before scene because the action override writes to it: it must be constructed
    // before the scene and outlive it.
    std::shared_ptr<RecordingProxiesAction> proxies;
    ScreenScene scene;
    // Declared last so that the subscriptions end before the container they belong to.
    std::vector<cells::Subscription> keep;
};

TEST(ProxyGroupsContent, DelayTextsAndTheSheetsColumns)
{
    // There is no scene in this test to load the texts, so it loads them itself.
    AppLocalizations::load(Locale(QStringLiteral("en")));
    EXPECT_EQ(proxyDelayText(std::nullopt), std::nullopt);
    // -1 is the one value that means a timeout; 0 and other negative values mean failure, and a
    // positive one is printed as it is.
    EXPECT_EQ(proxyDelayText(-1), "Timeout");
    EXPECT_EQ(proxyDelayText(0), "Failed");
    EXPECT_EQ(proxyDelayText(-7), "Failed");
    EXPECT_EQ(proxyDelayText(650), "650");

    struct Case
    {
        double width;
        ProxiesLayout layout;
        int columns;
    };
    // At a width of 800 loose has one column fewer than standard and tight one more. At 300
    // standard still keeps 2 columns, while loose goes down to 1.
    const Case cases[] = {
        {500, ProxiesLayout::standard, 2}, {800, ProxiesLayout::standard, 4}, {800, ProxiesLayout::loose, 3},
        {800, ProxiesLayout::tight, 5},    {300, ProxiesLayout::loose, 1},    {300, ProxiesLayout::standard, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(groupSheetColumns(c.width, c.layout), c.columns);
    }
}

TEST(ProxyGroupsCard, NoDelayATimeoutAndA650msDelay)
{
    GroupsScene s;
    auto *card =
        dashboardtest::mountCard<ProxyGroupsCard>(s.scene, 4, 1120, dashboardtest::boundCard<ProxyGroupsCard>(proxyGroupsCard));
    s.setGroups({group("Untested", 2), group("Lost", 2), group("Slow", 2)});
    // Delays are keyed by group name: the card asks for the delay of the group itself, even for
    // Slow, which has a chosen proxy. Untested gets no entry.
    s.scene.container().notifier(delaysCell).setValue({{"Lost", -1}, {"Slow", 650}});
    // The padding is deliberate input: the card has to show the name trimmed, as "P1".
    s.select("Slow", "  P1  ");
    s.scene.settle();
    const QList<RowCardPill *> &pills = card->pane()->pills();
    ASSERT_EQ(pills.size(), 3);
    const colour::ColorScheme &scheme = s.scene.look().scheme();
    // The cast gives null if a pill holds another kind of child, so all three are checked before
    // use.
    auto *untested = dynamic_cast<GroupSummaryView *>(pills[0]->child());
    auto *lost = dynamic_cast<GroupSummaryView *>(pills[1]->child());
    auto *slow = dynamic_cast<GroupSummaryView *>(pills[2]->child());
    ASSERT_TRUE(untested && lost && slow);
    // With no value the label is not created at all, rather than left empty.
    EXPECT_EQ(untested->delay(), nullptr);
    EXPECT_EQ(untested->chosen(), nullptr);
    ASSERT_NE(lost->delay(), nullptr);
    EXPECT_EQ(lost->delay()->content().text, "Timeout");
    EXPECT_EQ(lost->delay()->content().style->color, ui::toQColor(scheme.error));
    ASSERT_NE(slow->delay(), nullptr);
    EXPECT_EQ(slow->delay()->content().text, "650");
    EXPECT_EQ(slow->delay()->content().style->color, ColorSchemeExtension::warning(scheme));
    ASSERT_NE(slow->chosen(), nullptr);
    EXPECT_EQ(slow->chosen()->content().text, "P1");
}

TEST(ProxyGroupsCard, AWheelStepOrAFlingEndsOnAWholeRow)
{
    GroupsScene s;
    auto *card =
        dashboardtest::mountCard<ProxyGroupsCard>(s.scene, 4, 1120, dashboardtest::boundCard<ProxyGroupsCard>(proxyGroupsCard));
    QList<Group> groups;
    for (int i = 0; i < 12; ++i)
        groups.append(group(QStringLiteral("Group %1").arg(i), 1));
    s.setGroups(groups);
    GroupsPane *pane = card->pane();
    // With all rows visible there would be nothing to scroll and the checks below would mean
    // nothing.
    ASSERT_LT(pane->visibleRows(), 12);
    ui::RowSnapScrollPosition *position = pane->controller()->rowPosition();
    ASSERT_TRUE(position);
    const double pitch = pane->rowPitch();
    EXPECT_DOUBLE_EQ(position->rowExtent(), pitch);
    // A position counts as a whole row when it is a multiple of the pitch, as 120 is 3 rows at a
    // pitch of 40. The end of the list is accepted as well, because the greatest scroll extent
    // need not be such a multiple.
    const auto onARow = [&] {
        const double pixels = position->pixels();
        const double rows = pixels / pitch;
        return std::abs(rows - std::round(rows)) < 1e-6 || std::abs(pixels - position->metrics().maxScrollExtent) < 1e-6;
    };

    ui::MotionScope motion(false);
    QWidget *viewport = pane->list()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // An angle of -40 is a third of an ordinary wheel notch of 120 and scrolls down, so the
    // distance asked for is not tied to the row height.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    // 1.6 seconds of scene time, to let the scroll come to rest.
    for (int i = 0; i < 100; ++i)
        s.scene.clock().advance(16ms);
    s.scene.settle();
    // Position 0 is itself a whole row, so without this check an ignored wheel event would pass.
    EXPECT_GT(position->pixels(), 0);
    EXPECT_TRUE(onARow()) << position->pixels() << " pitch " << pitch;

    // Starts the fling on the position itself, without a drag, and gives it 3.2 seconds. What
    // matters is where it stops, not how far it went.
    position->goBallistic(-900);
    for (int i = 0; i < 200; ++i)
        s.scene.clock().advance(16ms);
    s.scene.settle();
    EXPECT_TRUE(onARow()) << position->pixels() << " pitch " << pitch;
}

TEST(ProxyGroupSheet, AChosenProxyInTheFirstRowDoesNotScrollALaterOneComesToTheTop)
{
    struct Case
    {
        const char *chosen;
        int row;
    };
    // In two columns the row is the index divided by 2, rounded down: P20 is in row 10 and P79 in
    // row 39.
    const Case cases[] = {{"P1", 0}, {"P20", 10}, {"P79", 39}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        GroupsScene s;
        s.setGroups({group("Auto", 80)});
        s.select("Auto", c.chosen);
        ProxyGroupSheet *sheet = s.mountSheet("Auto", QSize(500, 700));
        ASSERT_TRUE(sheet->groupView());
        // The rows in the table assume two columns, so this is confirmed before relying on them.
        EXPECT_EQ(groupSheetColumns(sheet->groupView()->width(), ProxiesLayout::standard), 2);
        ui::ScrubbableScrollPosition *position = sheet->scroll()->position();
        ASSERT_TRUE(position);
        // Computed from the same measured line heights and card type as the sheet's rows, so the
        // expected offset follows the font instead of a fixed number.
        const double pitch = getRowExtent(ProxyLineHeights::of(s.scene.look().measure()), ProxyCardType::shrink);
        EXPECT_DOUBLE_EQ(position->pixels(), std::min(c.row * pitch, position->metrics().maxScrollExtent));
        if (c.row == 39) {
            // Near the end: the end of the list.
            EXPECT_LT(position->metrics().maxScrollExtent, c.row * pitch);
            EXPECT_DOUBLE_EQ(position->pixels(), position->metrics().maxScrollExtent);
        }
        // Later changes never scroll again.
        position->jumpTo(0);
        s.select("Auto", "P40");
        EXPECT_DOUBLE_EQ(position->pixels(), 0);
    }
}

TEST(ProxyGroupSheet, TwoPressesOfDelayTestStartOneTestAndAGoneGroupTurnsEmpty)
{
    GroupsScene s;
    s.setGroups({group("Auto", 4), group("Other", 2)});
    ProxyGroupSheet *sheet = s.mountSheet("Auto", QSize(500, 700));
    sheet->delayTest();
    s.scene.settle();
    // The recorder has left Auto marked as under test, and the sheet has to ignore this press
    // because of that mark.
    sheet->delayTest();
    s.scene.settle();
    ASSERT_TRUE(s.proxies);
    EXPECT_EQ(s.proxies->tests, QStringList{"Auto"});
    // The sheet tests the whole group, whatever a search elsewhere may have filtered.
    EXPECT_FALSE(s.proxies->matchedSearch);
    EXPECT_TRUE(sheet->content().testing);

    // The sheet knows its group by name. Once the name is missing the view is dropped for an empty
    // state, and the same sheet recovers when the group returns.
    s.setGroups({group("Other", 2)});
    EXPECT_EQ(sheet->groupView(), nullptr);
    ASSERT_NE(sheet->emptyState(), nullptr);
    EXPECT_EQ(sheet->emptyState()->content().message, "No Proxy group yet");
    s.setGroups({group("Auto", 4)});
    EXPECT_NE(sheet->groupView(), nullptr);
}

TEST(ProxyGroupsScreens, CardWithGroupsAndEmptyAndTheSheetLightAndDark)
{
    for (const setuptest::Width &width : setuptest::kWidths) {
        for (const bool empty : {true, false}) {
            GroupsScene s;
            dashboardtest::mountCard<ProxyGroupsCard>(s.scene, 4, width.grid,
                                                      dashboardtest::boundCard<ProxyGroupsCard>(proxyGroupsCard));
            if (!empty) {
                s.setGroups({group("Proxy", 6), group("Streaming with a long name", 3), group("Auto", 5)});
                s.scene.container().notifier(delaysCell).setValue({{"Proxy", 84}, {"Streaming with a long name", -1},
                                                                   {"Auto", 650}});
                // This name is not among the group's P0 to P5; the overridden provider hands it
                // out without checking that it belongs to the group.
                s.select("Proxy", "Tokyo 01");
                s.select("Auto", "P3");
            }
            s.scene.settle();
            dashboardtest::expectLightAndDark(
                s.scene, QStringLiteral("groups-card-%1-%2").arg(empty ? "empty" : "data", width.name));
        }
        // The sheet gets a scene of its own, filled before mounting so that P2 is already chosen
        // when it first lays out.
        GroupsScene s;
        s.setGroups({group("Auto", 14)});
        s.select("Auto", "P2");
        s.mountSheet("Auto", QString(width.name) == "wide" ? QSize(800, 700) : QSize(400, 700));
        dashboardtest::expectLightAndDark(s.scene, QStringLiteral("groups-sheet-%1").arg(width.name));
    }
}

} // namespace proxygroupstest
