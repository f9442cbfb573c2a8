// The simple home on the screen fixture: the connect panel's states and
// taps over cell overrides and a recording common action, the line card
// present or absent, the plan and links cards' intents, and how the page
// looks, light and dark, narrow and wide.

#include "app/views/simple_home/simple_home_page.h"

#include "app/models/account_portal.h"
#include "app/models/profile.h"
#include "app/models/proxies_view_state.h"
#include "app/actions/common_action.h"
#include "app/actions/lm_account.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/profiles.h"
#include "app/providers/runtime.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/providers/state/run_state.h"
#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_connect_panel.h"
#include "app/widgets/account_portal/lm_line_card.h"
#include "app/widgets/account_portal/lm_links_card.h"
#include "app/widgets/account_portal/lm_plan_card.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"

#include "platform/cells/clock.h"

#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/support/scoped_routes.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace simplehomepagetest {

constexpr qint64 GiB = 1024LL * 1024 * 1024;

// Counts the calls to toggleRunning and starts nothing, so a tap does not run a core. The other
// methods are CommonAction's own.
class RecordingCommonAction final : public CommonAction
{
public:
    // The counter is shared because the action is created by a provider inside the container,
    // while the scene keeps its own share to read the count.
    RecordingCommonAction(cells::ProviderContainer &container, std::shared_ptr<int> toggles)
        : CommonAction(container)
        , _toggles(std::move(toggles))
    {
    }
    void toggleRunning() override { ++*_toggles; }

private:
    std::shared_ptr<int> _toggles;
};

// The defaults describe a stopped home with one profile and a line: Auto is selected, hk is
// reached, the delay is 120 ms. A case changes only the fields it is about.
struct State
{
    bool running = false;
    bool suspended = false;
    bool profiles = true;
    // None: direct mode, no groups.
    std::optional<QString> selected = QStringLiteral("Auto");
    QString reached = QStringLiteral("hk");
    std::optional<qint64> delay = 120;
    LmAccountState account;
};

// The default expiry lies three months after the date of the scene's clock, so a plan is not past
// its date unless a case gives one. The status active alone sets servesConfig, so an expired plan
// has no config to offer. remainingBytes stops at 0 when more was used than the quota.
LmSubscription plan(const QString &id, const QString &name, const QString &status, qint64 quota, qint64 used,
                    QDateTime expires = QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC))
{
    LmSubscription s;
    s.id = id;
    s.planName = name;
    s.status = status;
    s.quotaBytes = quota;
    s.usedBytes = used;
    s.remainingBytes = std::max<qint64>(0, quota - used);
    s.expiresAt = expires;
    s.servesConfig = status == QLatin1String("active");
    s.clashUrl = QStringLiteral("https://portal.test/sub/") + id;
    return s;
}

// The official address ends in a slash, and the links test expects the guide to open with a single
// slash before help.
LmAccountState signedIn(QList<LmSubscription> plans, std::optional<QString> chosen = std::nullopt)
{
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedIn;
    state.email = QStringLiteral("a@b.c");
    state.subscriptions = std::move(plans);
    state.subscriptionId = std::move(chosen);
    state.links.official = QStringLiteral("https://portal.test/");
    state.links.renew = QStringLiteral("https://portal.test/plans");
    state.links.support = QStringLiteral("https://portal.test/support");
    return state;
}

// The one group the line card can show. Its name, Proxy, is what the sheet test expects to be
// passed on; its members are the default selected and reached names of State.
Group lineGroup()
{
    Group group;
    group.name = QStringLiteral("Proxy");
    group.type = GroupType::Selector;
    group.all = {Proxy{.name = QStringLiteral("Auto")}, Proxy{.name = QStringLiteral("hk")}};
    return group;
}

struct HomeScene
{
    // overrides() runs while scene is being built and uses toggles and opened, and the options
    // take the address of clock. This works because these members are declared above scene and so
    // already exist; moving scene up would break it.
    HomeScene(const State &state, QSize size)
        : scene("simple_home", ScreenScene::Options{.overrides = overrides(state), .cellClock = &clock})
    {
        // installDialogs returns the dialogs it replaced. The destructor puts them back, as a
        // recorder left installed would carry over into later tests.
        previousDialogs = installDialogs(dialogs);
        // The cells are filled before the page is mounted, so its first build already shows the
        // case. An empty run time means stopped.
        scene.container().notifier(runTimeProvider).setValue(state.running ? std::optional<qint64>(65000)
                                                                            : std::nullopt);
        // A sample is present even in the stopped cases, so a missing run line there comes from
        // the run state and not from a lack of traffic.
        scene.container().notifier(trafficsProvider).addTraffic(Traffic{.up = 2048, .down = 512 * 1024});
        scene.container().notifier(lmAccountStateProvider).setValue(state.account);
        home = scene.mount(makeScreen<LmSimpleHome>(&scene.window()), size);
    }
    ~HomeScene() { installDialogs(previousDialogs); }

    QList<cells::Override> overrides(const State &state)
    {
        QList<cells::Override> list{
            suspendProvider.overrideWithValue(state.suspended),
            profilesProvider.overrideWithValue(state.profiles ? QList<Profile>{Profile{.id = 1}} : QList<Profile>{}),
            commonActionProvider.overrideWith([toggles = toggles](cells::Ref &ref) {
                return std::shared_ptr<CommonAction>(std::make_shared<RecordingCommonAction>(ref.container(), toggles));
            }),
            lmUrlOpenerProvider.overrideWithValue(LmUrlOpener([opened = opened](const QUrl &url) {
                // Opened links are noted as text in click order; no browser is started.
                opened->append(url.toString());
            })),
        };
        if (state.selected) {
            // Copied out of state because the providers may call these lambdas after the
            // constructor's argument is gone.
            const QString selected = *state.selected;
            const QString reached = state.reached;
            const std::optional<qint64> delay = state.delay;
            list.append(currentGroupsStateProvider.overrideWithValue(GroupsState{.value = {lineGroup()}}));
            list.append(selectedProxyNameProvider.overrideWith(
                [selected](cells::Ref &, const QString &) -> std::optional<QString> {
                    // An empty name stands for a group in which nothing was chosen, which the
                    // selection cell reports as nullopt. It differs from selected having no value,
                    // where there is no group at all.
                    return selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
                }));
            list.append(realSelectedProxyStateProvider.overrideWith([reached](cells::Ref &, const QString &) {
                return SelectedProxyState{.proxyName = reached, .group = true};
            }));
            list.append(delayProvider.overrideWith(
                [delay](cells::Ref &, const DelayKey &) -> std::optional<qint64> { return delay; }));
        } else {
            list.append(currentGroupsStateProvider.overrideWithValue(GroupsState{}));
        }
        return list;
    }

    // The click goes to the window at the widget's centre, so the widget must be visible and lie
    // within the scene's size. Settling afterwards lets its effects be read at once.
    void click(QWidget *widget)
    {
        QTest::mouseClick(scene.window().windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&scene.window(), widget->rect().center()));
        scene.settle();
    }

    // The wall clock the days left count from.
    cells::ManualClock clock{QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<int> toggles = std::make_shared<int>(0);
    std::shared_ptr<QStringList> opened = std::make_shared<QStringList>();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> previousDialogs;
    ScreenScene scene;
    LmSimpleHome *home = nullptr;
};

// Takes the state by value, so the caller's copy stays as it was. 25 of 100 GiB used leaves 75.
State withPlan(State state)
{
    state.account = signedIn({plan("1", "Pro", "active", 100 * GiB, 25 * GiB)});
    return state;
}

TEST(SimpleHomePage, TheConnectPanelsStatesAndTaps)
{
    struct Case
    {
        const char *name;
        State state;
        QString chip;
        QString button;
        // A function and not a colour, since the value can depend on the look, which is known only
        // once the scene exists.
        std::function<QColor(const ui::Look &)> colour;
        bool runLine;
        // The count expected after one tap: 0 without a profile, where the tap gives a warning
        // instead, and 1 in the other cases.
        int toggles;
        QStringList notices;
    };
    const auto orange = [](const ui::Look &) { return kLmOrange; };
    State none;
    none.profiles = false;
    State running;
    running.running = true;
    State paused;
    paused.running = true;
    paused.suspended = true;
    State suspendedStopped;
    suspendedStopped.suspended = true;
    const QList<Case> cases{
        {"no profiles", none, QStringLiteral("未连接"), QStringLiteral("点击连接"), &lmAccent, false, 0,
         {QStringLiteral("还没有可用的订阅，请先刷新或购买套餐")}},
        {"stopped", State{}, QStringLiteral("未连接"), QStringLiteral("点击连接"), &lmAccent, false, 1, {}},
        {"running", running, QStringLiteral("已连接"), QStringLiteral("已连接"), &lmGood, true, 1, {}},
        {"running on an excluded network", paused, QStringLiteral("连接已暂停"), QStringLiteral("已暂停"), orange,
         true, 1, {}},
        {"suspended while stopped", suspendedStopped, QStringLiteral("未连接"), QStringLiteral("点击连接"), &lmAccent,
         false, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeScene s(c.state, QSize(400, 900));
        LmConnectPanel *panel = s.home->connectPanel();
        EXPECT_EQ(panel->chipText(), c.chip);
        EXPECT_EQ(panel->buttonLabel(), c.button);
        EXPECT_EQ(panel->buttonColor(), c.colour(s.scene.look()));
        EXPECT_EQ(panel->runTime()->isVisible(), c.runLine);
        EXPECT_EQ(panel->hint()->isVisible(), !c.runLine);
        if (c.runLine) {
            EXPECT_EQ(panel->runTime()->text(), QStringLiteral("00:01:05"));
            EXPECT_EQ(panel->speed()->text(), (Traffic{.up = 2048, .down = 512 * 1024}).speedText());
        }
        // The texts are checked before the tap. The tap changes no run state, as the action only
        // counts.
        s.click(panel->button());
        EXPECT_EQ(*s.toggles, c.toggles);
        QStringList notices;
        for (const RecordingDialogs::Notice &notice : s.dialogs->notices())
            notices.append(notice.text);
        EXPECT_EQ(notices, c.notices);
        // first() must not be called on an empty list, and four of the five cases expect no
        // notice.
        if (!c.notices.isEmpty())
            EXPECT_EQ(s.dialogs->notices().first().level, MessageLevel::warning);
    }
}

TEST(SimpleHomePage, TheLineCardNamesTheLineAndIsAbsentInDirectMode)
{
    {
        State direct;
        direct.selected.reset();
        HomeScene s(direct, QSize(400, 900));
        EXPECT_FALSE(s.home->lineCard()->isVisible());
    }
    {
        HomeScene s(State{}, QSize(400, 900));
        LmLineCard *card = s.home->lineCard();
        ASSERT_TRUE(card->isVisible());
        EXPECT_EQ(card->name()->text(), QStringLiteral("Auto"));
        EXPECT_EQ(card->reached()->text(), QStringLiteral("正在走 hk"));
        EXPECT_TRUE(card->delay()->isVisible());
        EXPECT_EQ(card->delay()->text(), QStringLiteral("120 ms"));
    }
    {
        State unselected;
        // An empty string inside the optional, not an empty optional: the group exists but has no
        // selection. The card then shows its automatic text and hides the reached line and the
        // delay, though State still supplies hk and 120.
        unselected.selected = QString();
        HomeScene s(unselected, QSize(400, 900));
        EXPECT_EQ(s.home->lineCard()->name()->text(), QStringLiteral("自动选择"));
        EXPECT_FALSE(s.home->lineCard()->reached()->isVisible());
        EXPECT_FALSE(s.home->lineCard()->delay()->isVisible());
    }
    {
        State zero;
        zero.delay = 0;
        // The reached proxy now equals the selected one, so this block checks two separate reasons
        // for hiding at once.
        zero.reached = QStringLiteral("Auto");
        HomeScene s(zero, QSize(400, 900));
        EXPECT_FALSE(s.home->lineCard()->delay()->isVisible()) << "a delay of 0 is not shown on the card";
        EXPECT_FALSE(s.home->lineCard()->reached()->isVisible()) << "the reached proxy is the selected one";
    }
}

TEST(SimpleHomePage, TheLineCardOpensTheSheetOfItsGroup)
{
    QStringList asked;
    // Replaces the sheet's route with a recorder for the length of the test, set before the page
    // is built.
    ScopedRoutes scoped([&asked](Routes &routes) {
        routes.simpleLineSheet = [&asked](QWidget *, const QString &group) { asked.append(group); };
    });
    HomeScene s(State{}, QSize(400, 900));
    s.click(s.home->lineCard()->card());
    // The route gets the group's name, not the selected proxy, which is Auto here.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Proxy")});
}

TEST(SimpleHomePage, ThePlanAndLinksCardsOpenTheirTargets)
{
    // Clicks are aimed by window position, so the height has to hold the plan card and both link
    // rows.
    HomeScene s(withPlan(State{}), QSize(400, 1100));
    s.click(s.home->planCard()->renewButton());
    s.click(s.home->linksCard()->guideRow());
    s.click(s.home->linksCard()->supportRow());
    EXPECT_EQ(*s.opened, (QStringList{QStringLiteral("https://portal.test/plans"),
                                      QStringLiteral("https://portal.test/help"),
                                      QStringLiteral("https://portal.test/support")}));
    // A later bootstrap answer moves both targets without a rebuild.
    LmAccountState moved = s.scene.container().read(lmAccountStateProvider);
    moved.links.official = QStringLiteral("https://elsewhere.test");
    moved.links.support = QStringLiteral("https://elsewhere.test/chat");
    s.scene.container().notifier(lmAccountStateProvider).setValue(moved);
    s.scene.settle();
    // Cleared so that the second comparison holds only the clicks made after the change.
    s.opened->clear();
    s.click(s.home->linksCard()->guideRow());
    s.click(s.home->linksCard()->supportRow());
    EXPECT_EQ(*s.opened, (QStringList{QStringLiteral("https://elsewhere.test/help"),
                                      QStringLiteral("https://elsewhere.test/chat")}));
}

// Seven states at two widths, each light and dark, give 28 pictures. The scene's clock is fixed,
// so the days left shown in them stay the same from run to run.
TEST(SimpleHomeScreens, TheHomeInEachState)
{
    State running = withPlan(State{});
    running.running = true;
    // Built on running, since a pause shows only while the run goes on; suspended alone looks
    // stopped.
    State paused = running;
    paused.suspended = true;
    State direct = withPlan(State{});
    direct.selected.reset();
    State busy;
    busy.account = signedIn({});
    busy.account.busy = true;
    State empty;
    empty.account = signedIn({});
    State expired;
    // Plan 1 expired nine days before the clock's date but is still the chosen one, so the card
    // shows it. The two active plans beside it are what allows a switch. Plan 2 has a quota of 0,
    // which means unlimited.
    expired.account = signedIn({plan("1", "Old", "expired", 100 * GiB, 100 * GiB,
                                     QDateTime(QDate(2025, 2, 20), QTime(0, 0), Qt::UTC)), plan("2", "Pro", "active", 0, 5 * GiB),
                                plan("3", "Max", "active", 500 * GiB, 20 * GiB)},
                               QStringLiteral("1"));
    const QList<std::pair<QString, State>> shots{
        {QStringLiteral("stopped"), withPlan(State{})},
        {QStringLiteral("running"), running},
        {QStringLiteral("suspended"), paused},
        {QStringLiteral("no-line"), direct},
        {QStringLiteral("no-plan"), empty},
        {QStringLiteral("busy"), busy},
        {QStringLiteral("expired-switch"), expired},
    };
    for (const auto &[name, state] : shots) {
        for (const int width : {400, 1000}) {
            SCOPED_TRACE((name + QStringLiteral("-%1").arg(width)).toStdString());
            HomeScene s(state, QSize(width, 1100));
            s.scene.expectLooksLike(QStringLiteral("home-%1-%2").arg(name).arg(width));
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(QStringLiteral("home-%1-%2-dark").arg(name).arg(width));
        }
    }
}

} // namespace simplehomepagetest
