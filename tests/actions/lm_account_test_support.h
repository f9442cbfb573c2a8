#pragma once

// The account session's world: a stand-in portal on 127.0.0.1, a real
// database file, the managed profile downloaded from the portal and checked
// by the stand-in core as a real child. The setup action records its run
// requests; the credential store lives in memory. The screens' cases build
// their window over the same container.

#include "app/actions/lm_account.h"

#include "app/common/files/app_path.h"
#include "app/common/net/http_activity.h"
#include "app/common/net/lm_api.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/core/core_handler_provider.h"
#include "app/models/profile.h"
#include "app/actions/profiles_action.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/run_state.h"
#include "tests/core/suite_core.h"
#include "tests/actions/profiles_action_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/portal_test_server.h"

#include "app/common/net/http_overrides.h"

#include <QDir>
#include <QSslSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace lmaccounttest {

using namespace std::chrono_literals;
using profilesactiontest::RecordingClashProvidersAction;
using profilesactiontest::RecordingSetupAction;

// Records the run requests and moves the run time as a real start or stop
// would, so that what the actions read of `isStartProvider` follows.
class RunRecordingSetupAction : public RecordingSetupAction
{
public:
    using RecordingSetupAction::RecordingSetupAction;

    QCoro::Task<bool> setRunning(bool running, SetRunningOptions) override
    {
        runRequests.append(running);
        if (onRun)
            onRun(running);
        co_return true;
    }

    std::function<void(bool)> onRun;
};

// Lets the answers already on their way arrive and be handled: the portal
// has sent them and closed, and every request the program made has ended.
inline void drain(PortalTestServer &portal)
{
    ASSERT_TRUE(spinUntil([&] { return portal.http().openConnections() == 0 && httpActivity().isIdle(); }));
}

inline const QString kEmail = QStringLiteral("a@b.c");
inline const QString kTwoStepEmail = QStringLiteral("two@b.c");

class LmAccountTest : public providertest::CellsOverDatabaseTest
{
protected:
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("lm_account")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }

    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        ASSERT_TRUE(portal.start());
        portal.addAccount({.email = kEmail, .password = QStringLiteral("pw")});
        portal.addAccount({.email = kTwoStepEmail,
                           .password = QStringLiteral("pw"),
                           .twoFactorCode = QStringLiteral("123456"),
                           .sendUser = false});
        home = awaitTask(appPath().homeDirPath());
        QDir(home + QStringLiteral("/profiles")).removeRecursively();
        apiBase = portal.apiBase();
    }

    void TearDown() override
    {
        setup->onRun = nullptr;
        if (hasCells()) {
            const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
                co_return Profiles::Rewrites();
            };
            awaitTask(_container->notifier(profilesProvider).rewriteCustom(nothing));
        }
        _stateNotices.reset();
        _keysKept.reset();
        _settingsKept.reset();
        _container = nullptr;
        dropContainer();
    }

    // Where the container lives: the fixture's own cells over the database
    // by default; a screen's case makes it in its window's scene.
    virtual cells::ProviderContainer &makeContainer(QList<cells::Override> overrides)
    {
        return cells(std::move(overrides));
    }
    virtual void dropContainer() { dropCells(); }
    // The setup action of the container: the recording one by default.
    virtual std::shared_ptr<SetupAction> setupFor(cells::ProviderContainer &) { return setup; }

    [[nodiscard]] std::shared_ptr<Preferences> makePreferences()
    {
        return std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            credentials);
    }

    // The container, made on first use over the portal address `apiBase`
    // (as the user's) and `moreOverrides`.
    cells::ProviderContainer &container()
    {
        if (!hasCells()) {
            LookupEndpoints endpoints;
            endpoints.accountPortal.apiBase = apiBase;
            cells::ProviderContainer &c = makeContainer(
                QList<cells::Override>{coreHandlerProvider.overrideWithValue(core),
                 setupActionProvider.overrideWith([this](cells::Ref &ref) { return setupFor(ref.container()); }),
                 clashProvidersActionProvider.overrideWithValue(std::shared_ptr<ClashProvidersAction>(providers)),
                 preferencesStoreProvider.overrideWithValue(prefs),
                 lookupEndpointsProvider.overrideWithValue(endpoints),
                 lmAccountProvider.overrideWith([this](cells::Ref &ref) {
                     return std::make_shared<LmAccount>(ref.container(), ref.read(lmApiProvider), timers);
                 })}
                + moreOverrides);
            _container = &c;
            setup->onRun = [&c](bool running) {
                c.notifier(runTimeProvider).setValue(running ? std::optional<qint64>(5) : std::nullopt);
            };
            _settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(c, configProvider);
            _keysKept = std::make_unique<Heard<cells::NotifierProvider<UpdatingKeys>>>(c, updatingKeysProvider);
            _stateNotices =
                std::make_unique<Heard<cells::NotifierProvider<LmAccountStateNotifier>>>(c, lmAccountStateProvider);
        }
        return *_container;
    }
    [[nodiscard]] bool hasCells() const { return _container != nullptr; }

    LmAccount &account() { return *container().read(lmAccountProvider); }
    LmAccountState state() { return container().read(lmAccountStateProvider); }
    QList<Profile> profiles() { return container().read(profilesProvider); }
    std::optional<qint64> currentId() { return container().read(currentProfileIdProvider); }
    int stateNotices() const { return _stateNotices->count(); }

    // The stored record as the credential entry holds it.
    Json storedRecord() const
    {
        const QString text = credentials->entries().value(QStringLiteral("lmAccount"));
        return text.isEmpty() ? Json() : Json::parse(text.toStdString());
    }

    void settle() { ASSERT_TRUE(spinUntil([&] { return !state().busy && state().stage != LmAuthStage::initializing; })); }

    void signIn()
    {
        awaitTask(account().init());
        awaitTask(account().login(kEmail, QStringLiteral("pw")));
        settle();
    }

    // `record` as a session of the service at `apiBase` stores it: the
    // service's API root first.
    [[nodiscard]] Json sessionOf(const Json &record) const
    {
        Json session{{"service", accountPortalBase(AccountPortalEndpoints{.apiBase = apiBase}).value_or(QString())
                                     .toStdString()}};
        for (const auto &[key, value] : record.items())
            session[key] = value;
        return session;
    }

    // Signed in from a stored record with a valid token, the subscription id
    // `subscriptionId` (none: not stored), before the first sync.
    void startStored(const std::optional<QString> &subscriptionId = std::nullopt,
                     const std::optional<qint64> &profileId = std::nullopt)
    {
        Json record{{"token", portal.issueToken(kEmail).toStdString()}, {"email", kEmail.toStdString()}};
        if (subscriptionId)
            record["subscriptionId"] = subscriptionId->toStdString();
        if (profileId)
            record["profileId"] = *profileId;
        awaitTask(prefs->saveLmAccount(sessionOf(record)));
        awaitTask(account().init());
        settle();
    }

    [[nodiscard]] qsizetype downloadsOf(const QString &id) const
    {
        return portal.requestsTo(QStringLiteral("/portal-sub/") + id).size();
    }

    // The failure text of `task`, or "ok".
    static QString failureOf(QCoro::Task<> task)
    {
        try {
            awaitTask(std::move(task));
            return QStringLiteral("ok");
        } catch (const LmApiException &e) {
            return e.message();
        }
    }

    void seedProfile(const Profile &profile)
    {
        container().read(profilesActionProvider)->putProfile(profile);
        ASSERT_TRUE(spinUntil([&] {
            const QList<Profile> list = profiles();
            return std::any_of(list.begin(), list.end(), [&](const Profile &p) { return p.id == profile.id; });
        }));
    }

    inline static CoreController *core = nullptr;
    cells::ProviderContainer unused;
    std::shared_ptr<RunRecordingSetupAction> setup = std::make_shared<RunRecordingSetupAction>(unused);
    std::shared_ptr<RecordingClashProvidersAction> providers = std::make_shared<RecordingClashProvidersAction>(unused);
    QTemporaryDir dir;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<Preferences> prefs = makePreferences();
    SteppedTimerSource timers;
    PortalTestServer portal;
    QString apiBase;
    QList<cells::Override> moreOverrides;
    QString home;

private:
    cells::ProviderContainer *_container = nullptr;
    std::unique_ptr<Heard<cells::Provider<Config>>> _settingsKept;
    std::unique_ptr<Heard<cells::NotifierProvider<UpdatingKeys>>> _keysKept;
    std::unique_ptr<Heard<cells::NotifierProvider<LmAccountStateNotifier>>> _stateNotices;
};

} // namespace lmaccounttest
