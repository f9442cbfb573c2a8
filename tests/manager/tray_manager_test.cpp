// The tray manager over the real cells, with the rebuild of the menu
// replaced by a recording action whose rebuilds the test can hold open and
// end (with or without a failure), and the title and the menu going through
// the real status-bar item to a recording host.

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/tray/app_tray.h"
#include "app/core/window/window.h"
#include "app/manager/tray_manager.h"
#include "app/manager/tray_manager_state.h"
#include "app/actions/system_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/run_state.h"
#include "packages/tray/tray.h"
#include "packages/tray/tray_assets.h"
#include "packages/window/desktop_window.h"
#include "packages/window/screen_geometry.h"
#include "tests/providers/state/state_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace traymanagertest {

using namespace statetest;

// The menu's rebuild as the manager sees it: every call is recorded with
// the port the tray state shows at that moment; while `hold` is set a call
// waits until the test ends it.
class GatedSystemAction final : public SystemAction
{
public:
    // One record per call of updateTray(), shared between the list and the suspended call. Its
    // address stays fixed when the list grows, so a gate being waited on is never moved.
    struct Rebuild
    {
        qint64 port = 0;
        providertest::Gate gate;
        std::optional<QString> failure;
    };

    explicit GatedSystemAction(cells::ProviderContainer &container)
        : SystemAction(container)
        , _cells(container)
    {
    }

    QCoro::Task<> updateTray() override
    {
        auto rebuild = std::make_shared<Rebuild>();
        // The port is read before any wait, so it is the state this rebuild started from; changes
        // made while it is held do not alter the record.
        rebuild->port = _cells.read(trayStateProvider).port;
        rebuilds.push_back(rebuild);
        if (hold)
            co_await rebuild->gate;
        // Read only after the gate has opened, which lets finish() decide the outcome of a call
        // that is already waiting.
        if (rebuild->failure)
            throw MessageException(*rebuild->failure);
    }

    // Ends the held rebuild `index`, failing with `failure` when given.
    void finish(std::size_t index, std::optional<QString> failure = std::nullopt)
    {
        // The failure has to be in place before the gate opens, because the waiting call can
        // resume inside open() and looks at it straight away.
        rebuilds.at(index)->failure = std::move(failure);
        rebuilds.at(index)->gate.open();
    }
    void finishAll()
    {
        for (const auto &rebuild : rebuilds)
            rebuild->gate.open();
    }
    // In the order of the calls, so a test can compare the whole list and see which states were
    // rebuilt and which were skipped.
    [[nodiscard]] QList<qint64> ports() const
    {
        QList<qint64> out;
        for (const auto &rebuild : rebuilds)
            out.append(rebuild->port);
        return out;
    }

    // Looked at once, as a call starts. Setting it affects later calls only, and a call already
    // waiting stays held until its gate is opened.
    bool hold = false;
    // Entries are never removed, so an index is the number of the call since the test began:
    // finish(2) ends the third rebuild.
    std::vector<std::shared_ptr<Rebuild>> rebuilds;

private:
    cells::ProviderContainer &_cells;
};

struct LoggedLine
{
    LogLevel level;
    QString line;
};

class TrayManagerTest : public StateCellsTest
{
protected:
    void SetUp() override
    {
        trayHost.answers["show"] = true;
        // The callback captures the fixture, which is why TearDown() has to detach it before the
        // fixture goes.
        commonPrint().attach([this](LogLevel level, const QString &line) { logged.append({level, line}); });
        auto objects = std::make_shared<SystemObjects>();
        objects->tray = &appTray;
        cells({systemObjectsProvider.overrideWithValue(std::shared_ptr<const SystemObjects>(objects)),
               systemActionProvider.overrideWith([](cells::Ref &ref) -> std::shared_ptr<SystemAction> {
                   // Built on the container that asks for it, so the port it records comes from
                   // the same tray state the manager listens to.
                   return std::make_shared<GatedSystemAction>(ref.container());
               })});
    }

    void TearDown() override
    {
        // Rebuilds a test left held are let go first, so that none stays suspended at its gate.
        action().finishAll();
        state.reset();
        // Everything queued on the item has run before it goes.
        awaitTask(trayItem.hide());
        // Without this a line logged after the test would be appended to a list that no longer
        // exists.
        commonPrint().detach();
    }

    // The manager's listener, started on first use.
    TrayManagerState &manager()
    {
        // Starting late lets a test put values into the cells before anyone listens; the locale
        // and delay tests depend on that. After state.reset() another call here would start a new
        // listener.
        if (!state) {
            state = TrayManagerState::create(cells(), trayItem);
            state->setUp();
        }
        return *state;
    }

    // The cast holds because SetUp() overrides the provider with exactly this type.
    GatedSystemAction &action() { return static_cast<GatedSystemAction &>(*cells().read(systemActionProvider)); }
    // Counts from the start of the test, not since the last check, so expected numbers only grow.
    [[nodiscard]] std::size_t rebuilds() { return action().rebuilds.size(); }

    // The port serves as a marker: each change uses a new number, and the number a rebuild
    // recorded tells which change it saw.
    void setPort(qint64 port)
    {
        changeGeneral([port](PatchClashConfig &c) { c.mixedPort = port; });
    }
    void setLocale(const char *name)
    {
        cells().notifier(loadedLocaleProvider).setValue(QLocale(QString::fromLatin1(name)));
    }
    void setDelays(const DelayMap &delays) { cells().notifier(delayDataSourceProvider).setValue(delays); }
    void addTraffic(qint64 up, qint64 down)
    {
        cells().notifier(trafficsProvider).addTraffic(Traffic{.up = up, .down = down});
    }

    // Puts the item on the host, as the first rebuild at start-up does.
    void showItem()
    {
        awaitTask(trayItem.show(shownSpec()));
        ASSERT_TRUE(trayItem.isShown());
    }
    // showItem() and drainItem() must pass the same spec. If they differed, draining would count
    // as a real change and send something to the host.
    [[nodiscard]] static TraySpec shownSpec()
    {
        return TraySpec{TrayIcon{"tray.png"}, "Larkmoor", {TrayMenuAction{"Show"}}};
    }
    // Plays the native side calling into the app, and returns once the call has been answered.
    void hostSends(const char *method, QVariant argument = {})
    {
        awaitTask(trayHost.host().invokeMethod(QString::fromLatin1(method), std::move(argument)));
    }
    // Lets the item's queue run what was handed to it: a show of what is
    // shown sends nothing and ends after everything queued before it.
    void drainItem() { awaitTask(trayItem.show(shownSpec())); }

    [[nodiscard]] QStringList titlesSent() const
    {
        QStringList out;
        for (const FakeHost::Call &call : trayHost.callsOf("setTitle"))
            out.append(call.argument.toMap().value("title").toString());
        return out;
    }
    // The log is shared by the whole program, so only lines with the tray prefix are counted;
    // others may be present without upsetting a test.
    [[nodiscard]] QList<LoggedLine> failures() const
    {
        QList<LoggedLine> out;
        for (const LoggedLine &line : logged)
            if (line.line.startsWith(QLatin1String("[APP] Tray operation failed: ")))
                out.append(line);
        return out;
    }

    // The order of these members matters: each is built after those it refers to, and they are
    // destroyed in reverse. The window needs the desktop and the timers, the app tray needs the
    // item and the window, and the state goes first.
    SteppedTimerSource timers;
    FakeHost windowHost{"window"};
    DesktopWindow desktop{windowHost.app(), std::make_shared<FakeScreenGeometry>()};
    Window window{desktop, timers, [] {}};
    FakeHost trayHost{"tray"};
    Tray trayItem{trayHost.app(), std::make_shared<FolderTrayAssets>(":"), "larkmoor"};
    AppTray appTray{trayItem, window};
    QList<LoggedLine> logged;
    std::shared_ptr<TrayManagerState> state;
};

} // namespace traymanagertest

using namespace traymanagertest;

TEST_F(TrayManagerTest, TenChangesDuringOneRebuildLeadToExactlyOneMoreShowingTheLast)
{
    // Called for its effect: without a listener the port changes below would reach nobody.
    manager();
    action().hold = true;
    setPort(7891);
    ASSERT_EQ(rebuilds(), 1u) << "an idle manager rebuilds at once";

    // Ten changes, 7892 to 7901, all arrive while the rebuild for 7891 is held. They are
    // remembered as one owed rebuild, not as a queue of ten.
    for (qint64 port = 7892; port <= 7901; ++port)
        setPort(port);
    EXPECT_EQ(rebuilds(), 1u) << "never two rebuilds at once";

    // The owed rebuild starts before finish() returns, so it can be checked without waiting. It
    // reads the state as it starts and therefore records 7901; the nine ports from 7892 to 7900
    // are never built.
    action().finish(0);
    ASSERT_EQ(rebuilds(), 2u);
    EXPECT_EQ(action().ports(), (QList<qint64>{7891, 7901}));
    action().finish(1);
    EXPECT_EQ(rebuilds(), 2u) << "nothing was owed after the second";

    // Shows that the loop ended cleanly: a manager that still believed itself busy would only note
    // this change and the count would stay at 2.
    setPort(7902);
    EXPECT_EQ(rebuilds(), 3u) << "idle again after the loop";
}

TEST_F(TrayManagerTest, EachKindOfMenuChangeRebuildsOnceWhileIdle)
{
    manager();
    const QString url = AppSettingProps{}.testUrl;
    // Nothing is held in this test, so each rebuild is over before the next change is made and no
    // two changes can merge into one.
    setGroups({group("Proxy", members({"A", "B"}))});
    ASSERT_EQ(rebuilds(), 1u) << "the groups are part of the tray state";

    changeGeneral([](PatchClashConfig &c) { c.mode = Mode::global; });
    EXPECT_EQ(rebuilds(), 2u) << "mode";
    cells().notifier(runTimeProvider).setValue(qint64(1));
    EXPECT_EQ(rebuilds(), 3u) << "running";
    // The delay is stored under the default test URL and for a member of the group set above; both
    // are needed for it to show in the menu.
    setDelays(DelayMap{{url, {{"A", 120}}}});
    EXPECT_EQ(rebuilds(), 4u) << "a shown delay";
}

TEST_F(TrayManagerTest, TheFirstLocaleDoesNotRebuildAndALanguageSwitchRebuildsOnce)
{
    manager();
    setLocale("en");
    EXPECT_EQ(rebuilds(), 0u) << "start-up builds the tray with the first locale";
    // Setting an equal locale is no change, so the count stays at 0 and the next different one is
    // the first to count.
    setLocale("en");
    EXPECT_EQ(rebuilds(), 0u);
    setLocale("ja");
    EXPECT_EQ(rebuilds(), 1u);
    setLocale("ru");
    EXPECT_EQ(rebuilds(), 2u);
}

TEST_F(TrayManagerTest, ALocaleAlreadyLoadedAtStartMakesTheFirstChangeCount)
{
    // Loaded before the listener starts, so the manager already has a locale to compare with. The
    // next change is then a language switch, where in the test above the first value was only the
    // initial load.
    setLocale("en");
    manager();
    setLocale("zh_CN");
    EXPECT_EQ(rebuilds(), 1u);
}

TEST_F(TrayManagerTest, DelayResultsThatLeaveTheShownMapEqualDoNotRebuild)
{
    const QString url = AppSettingProps{}.testUrl;
    const QString other = QStringLiteral("https://other.example/generate_204");
    setGroups({group("Proxy", members({"A", "B"})), group("Backup", members({"C"}))});
    // Set before the manager starts, so the shown map it compares against is A 120 and C 40, with
    // no result yet for B.
    setDelays(DelayMap{{url, {{"A", 120}, {"C", 40}}}});
    manager();

    struct Step
    {
        const char *what;
        DelayMap delays;
        // The total expected after this step, not the number the step adds.
        std::size_t rebuilds;
    };
    // The steps build on each other. The first three leave A at 120 and C at 40, so the total
    // stays 0: Z is in no group, order does not matter, and the 9 for A sits under a URL the
    // groups do not use. A going to 121 makes it 1, and B gaining 7 makes it 2.
    const Step steps[] = {
        {"a member of no shown group", DelayMap{{url, {{"A", 120}, {"C", 40}, {"Z", 5}}}}, 0},
        {"the same results in another order", DelayMap{{url, {{"C", 40}, {"Z", 5}, {"A", 120}}}}, 0},
        {"a result under a URL no group tests with", DelayMap{{url, {{"C", 40}, {"A", 120}}}, {other, {{"A", 9}}}}, 0},
        {"a shown delay changed", DelayMap{{url, {{"C", 40}, {"A", 121}}}}, 1},
        {"a shown member's first result", DelayMap{{url, {{"C", 40}, {"A", 121}, {"B", 7}}}}, 2},
    };
    for (const Step &step : steps) {
        setDelays(step.delays);
        EXPECT_EQ(rebuilds(), step.rebuilds) << step.what;
    }
}

TEST_F(TrayManagerTest, AFailingRebuildIsLoggedAndAChangeMeanwhileRebuildsAgain)
{
    manager();
    action().hold = true;
    setPort(7891);
    // Arrives while the first rebuild is held, so it is owed. The failure of that rebuild must not
    // swallow it.
    setPort(7892);
    action().finish(0, QStringLiteral("tray channel closed"));
    ASSERT_EQ(rebuilds(), 2u) << "the change during the failed rebuild";
    EXPECT_EQ(action().rebuilds[1]->port, 7892);
    action().finish(1);
    // The log line is waited for rather than expected to be there as soon as finish() returns.
    spinUntil([&] { return !failures().isEmpty(); });
    ASSERT_EQ(failures().size(), 1);
    EXPECT_EQ(failures()[0].line, QStringLiteral("[APP] Tray operation failed: tray channel closed"));
    EXPECT_EQ(failures()[0].level, LogLevel::error);

    // A failure with nothing owed leaves the manager idle, not stuck.
    setPort(7893);
    // Index 2 is the third call, started by port 7893. It fails with no change owed, so no fourth
    // rebuild follows until port 7894 asks for one.
    action().finish(2, QStringLiteral("again"));
    EXPECT_EQ(rebuilds(), 3u);
    setPort(7894);
    EXPECT_EQ(rebuilds(), 4u);
    spinUntil([&] { return failures().size() == 2; });
    EXPECT_EQ(failures()[1].line, QStringLiteral("[APP] Tray operation failed: again"));
}

TEST_F(TrayManagerTest, ATrafficChangeUpdatesOnlyTheTitle)
{
    showItem();
    manager();
    addTraffic(2048, 3 * 1024 * 1024);
    // Formatted by the same function the program uses, so the test checks that the title arrives,
    // not how it is written.
    const QString expected = Traffic{.up = 2048, .down = 3 * 1024 * 1024}.trayTitle();
    ASSERT_TRUE(spinUntil([&] { return titlesSent().size() == 1; }));
    EXPECT_EQ(titlesSent(), QStringList{expected});
    EXPECT_EQ(rebuilds(), 0u) << "the menu is not rebuilt for a title";
    EXPECT_EQ(trayHost.callsOf("show").size(), 1) << "only the first show";

    // Switching the title off changes the menu's check mark and clears the
    // title.
    changeSection(cells(), appSettingProvider, [](AppSettingProps &a) { a.showTrayTitle = false; });
    // One setting takes two paths here: the menu is rebuilt at once, while the title goes through
    // the item's queue and has to be waited for.
    EXPECT_EQ(rebuilds(), 1u);
    ASSERT_TRUE(spinUntil([&] { return titlesSent().size() == 2; }));
    EXPECT_EQ(titlesSent().last(), QString());
    addTraffic(1, 1);
    // A check that nothing was sent means something only after the queue has run; without the
    // drain it would pass even if a title were still waiting.
    drainItem();
    EXPECT_EQ(titlesSent().size(), 2) << "an unchanged empty title is not sent again";
    EXPECT_EQ(rebuilds(), 1u);
}

TEST_F(TrayManagerTest, AFailingTitleIsLogged)
{
    showItem();
    manager();
    // Makes the host answer setTitle with this error. The code and the message come out joined by
    // a colon in the logged line.
    trayHost.errors.emplace_back("setTitle", ChannelError("channel", "host went away"));
    addTraffic(10, 20);
    ASSERT_TRUE(spinUntil([&] { return !failures().isEmpty(); }));
    EXPECT_EQ(failures()[0].line, QStringLiteral("[APP] Tray operation failed: channel: host went away"));
    EXPECT_EQ(failures()[0].level, LogLevel::error);
}

TEST_F(TrayManagerTest, AClickOnTheItemOpensItsMenuAndOtherEventsDoNothing)
{
    showItem();
    manager();
    hostSends("onIconActivated");
    hostSends("onMenuItemSelected", QVariantMap{{"id", 1024}});
    // Lets anything these two events might have queued run first, so that the empty result below
    // is not just too early.
    drainItem();
    EXPECT_TRUE(trayHost.callsOf("openMenu").isEmpty());

    hostSends("onMenuRequested");
    ASSERT_TRUE(spinUntil([&] { return trayHost.callsOf("openMenu").size() == 1; }));

    // Added only after the first menu has opened, so the failure falls on the second request.
    trayHost.errors.emplace_back("openMenu", ChannelError("channel", "no menu"));
    hostSends("onMenuRequested");
    ASSERT_TRUE(spinUntil([&] { return !failures().isEmpty(); }));
    EXPECT_EQ(failures()[0].line, QStringLiteral("[APP] Tray operation failed: channel: no menu"));
}

TEST_F(TrayManagerTest, AfterDisposalNothingOwedRunsAndNothingIsHeard)
{
    showItem();
    manager();
    action().hold = true;
    setPort(7891);
    setPort(7892);
    // Disposed while one rebuild is held and another is owed. The object itself still exists, so
    // when the rebuild ends the loop has to notice the disposal and stop.
    state->dispose();
    action().finish(0);
    EXPECT_EQ(rebuilds(), 1u) << "the change owed is dropped once disposed";

    setPort(7893);
    // Two locales are needed: the first one would not rebuild even with a live listener, but the
    // switch to the second would.
    setLocale("en");
    setLocale("ja");
    addTraffic(5, 5);
    hostSends("onMenuRequested");
    drainItem();
    EXPECT_EQ(rebuilds(), 1u);
    EXPECT_TRUE(titlesSent().isEmpty());
    EXPECT_TRUE(trayHost.callsOf("openMenu").isEmpty());
}

TEST_F(TrayManagerTest, AStateDestroyedDuringARebuildIsNotTouchedWhenItEnds)
{
    manager();
    action().hold = true;
    setPort(7891);
    setPort(7892);
    // Drops the fixture's reference while a rebuild is suspended, so here the object is gone and
    // not merely disposed. The rest of the rebuild may not use it, yet it still has to log the
    // failure.
    state.reset();
    action().finish(0, QStringLiteral("late"));
    EXPECT_EQ(rebuilds(), 1u);
    ASSERT_TRUE(spinUntil([&] { return failures().size() == 1; })) << "the failure is still logged";
}

TEST_F(TrayManagerTest, TheWidgetShowsItsChildAndListensWhileItLives)
{
    auto *page = new QLabel(QStringLiteral("page"));
    // The widget brings its own listener, so manager() is not called here; a second listener would
    // double the counts. The page becomes its child and is deleted with it.
    auto widget = std::make_unique<TrayManager>(cells(), trayItem, page);
    EXPECT_EQ(page->parentWidget(), widget.get());
    widget->resize(200, 100);
    widget->show();
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), widget->rect()) << "the child fills the manager unchanged";

    setPort(7891);
    EXPECT_EQ(rebuilds(), 1u);
    // Destroying the widget has to end the listening too, or port 7892 would bring a second
    // rebuild.
    widget.reset();
    setPort(7892);
    EXPECT_EQ(rebuilds(), 1u);
}
