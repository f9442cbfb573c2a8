#pragma once

// The setup action's world: the stand-in core as a real child behind the
// real controller, its calls recorded (and held or failed on request), the
// profile list over a real database, the stepped timer source for the
// debounces and the ticker, and small recording stand-ins for the actions
// the setup action calls.

#include "app/core/errors/user_facing_error.h"
#include "app/common/files/app_path.h"
#include "app/common/tasks/timing.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/profiles_dao.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/common_action.h"
#include "app/actions/core_action.h"
#include "app/actions/proxies_action.h"
#include "app/actions/setup_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/run_state.h"
#include "app/state/global_state.h"
#include "tests/core/core_test_support.h"
#include "tests/actions/action_core_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/providers/state/state_test_support.h"
#include "tests/support/file_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <vector>


namespace setupactiontest {

inline const QString tunRefusedText = QStringLiteral("TUN could not be authorized, so it was turned off.");

using RecordingCore = actioncoretest::RelayingCore;

class RecordingProxiesAction : public ProxiesAction
{
public:
    explicit RecordingProxiesAction(cells::ProviderContainer &container)
        : ProxiesAction(container)
        , _cells(container)
    {
    }

    // Reads the groups from the core, as the real one does.
    QCoro::Task<> updateGroups() override
    {
        const std::weak_ptr<ProxiesAction> alive = weak_from_this();
        CoreController *core = _cells.read(coreHandlerProvider);
        const DelayMap delays;
        const OrderedMap<QString, QString> selected;
        const QList<Group> groups = co_await core->getProxiesGroups(QString(), delays, selected, ProxiesSortType::none);
        if (alive.expired())
            co_return;
        ++groupReads;
        _cells.notifier(groupsProvider).setValue(groups);
    }
    void cancelDelayTests() override { ++delayTestCancels; }
    void updateCurrentGroupName(const QString &name) override { currentGroupNames.append(name); }

    int groupReads = 0;
    int delayTestCancels = 0;
    QStringList currentGroupNames;

private:
    cells::ProviderContainer &_cells;
};

class RecordingClashProvidersAction : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;
    QCoro::Task<ClashProvider> prepare(ClashProvider provider) override
    {
        prepared.append(provider.label);
        co_return provider;
    }
    QStringList prepared;
};

class RecordingCoreAction : public CoreAction
{
public:
    using CoreAction::CoreAction;
    QCoro::Task<bool> restartCore() override
    {
        ++restarts;
        co_return true;
    }
    int restarts = 0;
};

class RecordingCommonAction : public CommonAction
{
public:
    using CommonAction::CommonAction;
    // Answers the number of the read as the speed and twice it as the
    // totals.
    QCoro::Task<TrafficReading> readTraffic() override
    {
        const int n = ++trafficReads;
        co_return TrafficReading{.current = Traffic{.up = n, .down = n}, .total = Traffic{.up = 2 * n, .down = 2 * n}};
    }
    int trafficReads = 0;
};

// The setup action with the elevation answered by the test.
class AuthorizingSetupAction : public SetupAction
{
public:
    using SetupAction::SetupAction;
    QCoro::Task<AuthorizeCode> authorizeCore() override
    {
        ++asked;
        co_return answer;
    }
    AuthorizeCode answer = AuthorizeCode::none;
    int asked = 0;
};

// A port kept free for the core's mixed listener.
inline qint64 freePort()
{
    return actioncoretest::freePort();
}

inline constexpr char plainProfileYaml[] = "proxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n";

// The outcome of a command that runs on while the test goes on: "true",
// "false" or "failed: " and the text the user would read once it ended,
// empty before.
class Outcome
{
public:
    explicit Outcome(QCoro::Task<bool> task)
        : _text(std::make_shared<QString>())
        , _driver(drive(std::move(task), _text))
    {
    }
    [[nodiscard]] const QString &text() const { return *_text; }
    [[nodiscard]] bool done() const { return !_text->isEmpty(); }

private:
    static QCoro::Task<> drive(QCoro::Task<bool> task, std::shared_ptr<QString> text)
    {
        QString out;
        try {
            const bool answer = co_await std::move(task);
            out = answer ? QStringLiteral("true") : QStringLiteral("false");
        } catch (...) {
            out = QStringLiteral("failed: ") + userFacingErrorMessage(std::current_exception());
        }
        *text = out;
    }

    std::shared_ptr<QString> _text;
    QCoro::Task<> _driver;
};

// The action cell made of `Fake`, which `slot` keeps at hand.
template <class Base, class Fake>
cells::Override standIn(const cells::Provider<std::shared_ptr<Base>> &action, std::shared_ptr<Fake> &slot)
{
    return action.overrideWith([&slot](cells::Ref &ref) -> std::shared_ptr<Base> {
        slot = std::make_shared<Fake>(ref.container());
        return slot;
    });
}

struct WorldOptions
{
    bool safeMode = false;
};

class SetupActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        coretest::ensureTenlow();
        // The core's own timers run on the system source: it is made
        // before the stepped one is installed.
        _service = coretest::standInCore(QStringLiteral("setup"));
        core = std::make_shared<RecordingCore>(_service);
        controller = std::make_unique<CoreController>(core, core);
        ASSERT_EQ(awaitTask(controller->start()).outcome, CoreLifecycleOutcome::applied);
        ASSERT_TRUE(awaitTask(controller->init(14)));
        core->sent.clear();
        _timers.emplace(clock);
        globalState().firstStart = true;
        globalState().lastConfigMd5.reset();
        installMessageLookup([](const QString &key, const QVariantList &args) {
            return key == u"tunAuthorizationFailed" ? tunRefusedText : unresolvedMessage(key, args);
        });
        home = awaitTask(appPath().homeDirPath());
    }

    void TearDown() override
    {
        // The container holds the last references: what is still under way
        // finds its action gone.
        proxies.reset();
        clashProviders.reset();
        coreAction.reset();
        common.reset();
        authorizing.reset();
        _settings.close();
        dropCells();
        _timers.reset();
        globalState().firstStart = true;
        globalState().lastConfigMd5.reset();
        awaitTask(controller->close());
    }

    // The container, made on first use: the profile list holds `profiles`
    // (stored in the database too, each with the plain configuration file),
    // `current` is the current one and the core's listener gets a free port.
    cells::ProviderContainer &world(WorldOptions options = {})
    {
        if (_made)
            return cells();
        _made = true;
        const ProfilesDao dao(db(), keys);
        for (const Profile &p : profiles) {
            awaitTask(dao.put(p));
            filetest::put(awaitTask(appPath().getProfilePath(p.id)), plainProfileYaml);
        }
        QList<cells::Override> overrides{
            coreHandlerProvider.overrideWithValue(controller.get()),
            profilesProvider.overrideWithValue(profiles),
            standIn(proxiesActionProvider, proxies),
            standIn(clashProvidersActionProvider, clashProviders),
            standIn(coreActionProvider, coreAction),
            standIn(commonActionProvider, common),
            standIn(setupActionProvider, authorizing),
        };
        if (options.safeMode)
            overrides.append(safeModeProvider.overrideWithValue(true));
        cells::ProviderContainer &container = cells(overrides);
        _settings = statetest::holdSettings(container);
        container.notifier(initProvider).setValue(true);
        container.notifier(currentProfileIdProvider).setValue(current);
        const qint64 port = freePort();
        changeGeneral([port](PatchClashConfig &c) { c.mixedPort = port; });
        // Made now, so that the stand-ins exist before anything calls them.
        (void)container.read(proxiesActionProvider);
        (void)container.read(commonActionProvider);
        (void)container.read(coreActionProvider);
        (void)container.read(clashProvidersActionProvider);
        (void)container.read(setupActionProvider);
        return container;
    }

    SetupAction &action() { return *world().read(setupActionProvider); }

    template <class F>
    void changeGeneral(F &&change)
    {
        statetest::changeSection(cells(), patchClashConfigProvider, std::forward<F>(change));
    }

    // A forced apply that the core accepts, so that it can start its
    // listener; the calls it made are then forgotten.
    void configureCore()
    {
        ASSERT_TRUE(awaitTask(action().applyProfile({.force = true})));
        core->sent.clear();
        proxies->groupReads = 0;
    }

    // The next call of `method` waits until `release`.
    void hold(CoreMethod method)
    {
        _gates.push_back(std::make_unique<providertest::Gate>());
        core->holds[method] = _gates.back().get();
    }
    bool waitUntilHeld(CoreMethod method)
    {
        const auto held = core->holds.find(method);
        return held != core->holds.end() && spinUntil([gate = held->second] { return gate->holding(); });
    }
    void release(CoreMethod method)
    {
        const auto held = core->holds.find(method);
        ASSERT_NE(held, core->holds.end());
        providertest::Gate *gate = held->second;
        core->holds.erase(held);
        gate->open();
    }

    // Moves the stepped time and lets what it started reach the core.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    // The setupConfig calls once the applies in flight have re-read the
    // groups `groupReads` times in all.
    qsizetype setupsAfterGroupReads(int groupReads)
    {
        EXPECT_TRUE(spinUntil([&] { return proxies->groupReads >= groupReads; }));
        return core->count(QStringLiteral("setupConfig"));
    }

    [[nodiscard]] std::optional<qint64> runTime() { return world().read(runTimeProvider); }
    // The configuration as the core reads it from its file.
    [[nodiscard]] Json appliedConfig() { return awaitTask(controller->getAppliedConfig()).json(); }
    [[nodiscard]] bool appliedTun()
    {
        const Json applied = appliedConfig();
        const auto tun = applied.find("tun");
        EXPECT_NE(tun, applied.end());
        return tun != applied.end() && tun->is_object() && tun->value("enable", false);
    }
    [[nodiscard]] QString configFile() const { return apppath::configFilePath(home); }

    QList<Profile> profiles{statetest::profile(1, ProfileType::file, QStringLiteral("plain"))};
    std::optional<qint64> current = 1;

    SteppedTimerSource clock;
    std::shared_ptr<RecordingCore> core;
    std::unique_ptr<CoreController> controller;
    std::shared_ptr<RecordingProxiesAction> proxies;
    std::shared_ptr<RecordingClashProvidersAction> clashProviders;
    std::shared_ptr<RecordingCoreAction> coreAction;
    std::shared_ptr<RecordingCommonAction> common;
    std::shared_ptr<AuthorizingSetupAction> authorizing;
    QString home;

private:
    std::shared_ptr<CoreService> _service;
    std::optional<ScopedTimerSource> _timers;
    std::vector<std::unique_ptr<providertest::Gate>> _gates;
    cells::Subscription _settings;
    bool _made = false;
};

} // namespace setupactiontest
