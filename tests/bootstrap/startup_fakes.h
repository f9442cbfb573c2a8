#pragma once

// Recording fakes of what start-up drives, and one launch of the bootstrap
// over a real database and preferences in a private folder.

#include "app/bootstrap/bootstrap.h"
#include "app/bootstrap/desktop_appearance.h"
#include "app/startup_data/migration/legacy_conversion.h"
#include "app/startup_data/migration/migration.h"
#include "app/startup_data/migration/migration_store.h"
#include "app/common/net/outbound_gate.h"
#include "app/startup_data/startup/single_instance_lock.h"
#include "app/l10n/locale.h"
#include "app/models/config.h"
#include "app/providers/optimistic_store.h"
#include "tests/database/database_test_support.h"

#include "platform/cells/cells.h"

#include <QStringList>

#include <chrono>

namespace startuptest {

class RecordingWindow final : public StartupWindow
{
public:
    QCoro::Task<> init(int version, WindowProps) override
    {
        calls.append(QStringLiteral("init %1").arg(version));
        co_return;
    }
    QCoro::Task<> show() override
    {
        calls.append(QStringLiteral("show"));
        co_return;
    }
    QCoro::Task<> hide() override
    {
        calls.append(QStringLiteral("hide"));
        co_return;
    }
    QCoro::Task<> showInitFailure(std::function<void()> onTerminate) override
    {
        calls.append(QStringLiteral("showInitFailure"));
        terminate = std::move(onTerminate);
        co_return;
    }

    QStringList calls;
    std::function<void()> terminate;
};

class RecordingActions final : public StartupActions
{
public:
    QCoro::Task<> updateTray() override { return record(QStringLiteral("updateTray")); }
    QCoro::Task<> autoUpdateProfiles() override { return record(QStringLiteral("autoUpdateProfiles")); }
    QCoro::Task<> autoCheckUpdate() override { return record(QStringLiteral("autoCheckUpdate")); }
    QCoro::Task<> updateAutoLaunch(bool enabled) override
    {
        return record(QStringLiteral("updateAutoLaunch ") + (enabled ? QStringLiteral("on") : QStringLiteral("off")));
    }
    QCoro::Task<> handleExit(bool saveSettings) override
    {
        return record(QStringLiteral("handleExit ") + (saveSettings ? QStringLiteral("saving") : QStringLiteral("not saving")));
    }
    QCoro::Task<> startCore() override { return record(QStringLiteral("startCore")); }
    void startCoreAhead() override { calls.append(QStringLiteral("startCoreAhead")); }
    QCoro::Task<> initStatus() override { return record(QStringLiteral("initStatus")); }
    QCoro::Task<> autoUpdateResources() override { return record(QStringLiteral("autoUpdateResources")); }
    QCoro::Task<> refreshLocationPermissions() override
    {
        return record(QStringLiteral("refreshLocationPermissions"));
    }

    QStringList calls;
    // What a command does once it is recorded (nothing when unset): a test
    // lets the commands that go online fetch from a local server.
    std::function<QCoro::Task<>(QString call)> perform;

private:
    QCoro::Task<> record(QString call)
    {
        calls.append(call);
        if (perform)
            co_await perform(call);
    }
};

class ScriptedDisclaimer final : public DisclaimerConsent
{
public:
    QCoro::Task<bool> requestConsent() override
    {
        ++asked;
        if (whileAsked)
            co_await whileAsked();
        co_return agree;
    }

    bool agree = true;
    int asked = 0;
    // Runs while the disclaimer is open, before the answer.
    std::function<QCoro::Task<>()> whileAsked;
};

// The desktop of a test: no palette, the accent colour given.
class FixedAppearance final : public DesktopAppearance
{
public:
    QCoro::Task<std::optional<QList<qint64>>> corePalette() override { co_return palette; }
    QCoro::Task<std::optional<qint64>> accentColor() override { co_return accent; }
    QCoro::Task<Brightness> brightness() override { co_return Brightness::dark; }
    Brightness current() const override { return Brightness::dark; }
    bool reduceMotion() const override { return false; }
    QCoro::Task<> load() override { co_return; }

    std::optional<QList<qint64>> palette;
    std::optional<qint64> accent;
};

// A store that never opens, as a broken preferences file leaves it.
inline Preferences::StoreOpener brokenStore()
{
    return []() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
        throw std::runtime_error("the preferences file is corrupt");
        co_return std::shared_ptr<PreferencesFile>();
    };
}

// One launch: its own global state, lock handle and fakes, over the data
// folder of the fixture. Destroy a launch before starting the next.
struct Launch
{
    GlobalState state;
    SingleInstanceLock lock;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    std::shared_ptr<RecordingActions> actions = std::make_shared<RecordingActions>();
    std::shared_ptr<ScriptedDisclaimer> disclaimer = std::make_shared<ScriptedDisclaimer>();
    std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
    QList<int> exits;
    // The second copies' requests to show the window.
    int activations = 0;
    std::optional<Locale> loadedLocale;
    std::unique_ptr<Migration> migration;
    std::unique_ptr<Bootstrap> bootstrap;
};

// The data folder of the launches: a database, preferences over a file and
// a memory credential store, and the lock file, all in a private folder.
class BootstrapTest : public dbtest::DatabaseTest
{
protected:
    BootstrapTest()
    {
        _previousResolve = SingleInstanceLock::resolvePath;
        SingleInstanceLock::resolvePath = [path = lockPath()]() -> QCoro::Task<QString> { co_return path; };
    }
    ~BootstrapTest() override
    {
        launch.reset();
        SingleInstanceLock::resolvePath = _previousResolve;
        // A launch without consent leaves the process-wide gate closed.
        outboundGate().open();
    }

    [[nodiscard]] QString lockPath() const { return dir.filePath(QStringLiteral("Brannock.lock")); }
    [[nodiscard]] QString prefsPath() const { return dir.filePath(QStringLiteral("shared_preferences.json")); }
    [[nodiscard]] QString linkSocketPath() const { return dir.filePath(QStringLiteral("Brannock.links")); }

    std::shared_ptr<Preferences> openPreferences(bool broken = false)
    {
        Preferences::StoreOpener open = [path = prefsPath()]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
            co_return PreferencesFile::open(path);
        };
        return std::make_shared<Preferences>(broken ? brokenStore() : open, credentials);
    }

    // A new launch over the folder, not yet started.
    Launch &newLaunch(bool brokenStore = false, QLocale platform = QLocale(QStringLiteral("en_US")))
    {
        launch.reset();
        launch = std::make_unique<Launch>();
        Launch &l = *launch;
        prefs = openPreferences(brokenStore);
        l.migration = std::make_unique<Migration>(std::make_shared<AppMigrationStore>(prefs, db()), &oldToNowTask);
        BootstrapServices services;
        services.lock = &l.lock;
        if (withLinkSocket) {
            services.linkSocketPath = [path = linkSocketPath()]() -> QCoro::Task<QString> { co_return path; };
            services.activate = [&l] { ++l.activations; };
            services.activationTimeout = activationTimeout;
        }
        services.launchLink = launchLink;
        services.exitProcess = [&l](int code) { l.exits.append(code); };
        services.packageInfo = [] {
            return PackageInfo{QStringLiteral("Larkmoor"), QStringLiteral("2.0.1"), QStringLiteral("1")};
        };
        services.loadSettings = [&l] { return l.migration->run(); };
        services.preferences = prefs;
        services.preferencesPath = [path = prefsPath()]() -> QCoro::Task<QString> { co_return path; };
        services.loadProfiles = [this]() -> QCoro::Task<QList<Profile>> {
            return ProfilesDao(db(), AgeSecretKeys(prefs)).query().get();
        };
        services.platformLocale = [platform] { return platform; };
        services.loadLocale = [this, &l](const Locale &locale) {
            if (failLocale)
                throw std::runtime_error("the catalogue cannot be read");
            l.loadedLocale = locale;
        };
        services.appearance = l.appearance;
        services.extraOverrides = [this] {
            return QList<cells::Override>{
                       optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), AgeSecretKeys(prefs)})} +
                   (extraOverrides ? extraOverrides() : QList<cells::Override>{});
        };
        services.window = l.window;
        services.actions = l.actions;
        services.disclaimer = consent ? consent : l.disclaimer;
        l.bootstrap = std::make_unique<Bootstrap>(l.state, std::move(services));
        return l;
    }

    // Stores `config` as the settings document of an installation at the
    // current data version.
    void storeSettings(const Config &config)
    {
        const std::shared_ptr<Preferences> store = openPreferences();
        ASSERT_TRUE(awaitTask(store->saveConfig(config)));
        awaitTask(store->setVersion());
    }

    // The settings document as stored now.
    Config storedSettings()
    {
        const std::shared_ptr<Preferences> store = openPreferences();
        const std::optional<Json> map = awaitTask(store->getConfigMap());
        return map ? Config::fromJson(*map) : Config();
    }

    bool failLocale = false;
    // Whether the launches open, or ask over, the link socket.
    bool withLinkSocket = false;
    std::chrono::milliseconds activationTimeout = std::chrono::seconds(3);
    // More start overrides of the launches (the root's page table).
    std::function<QList<cells::Override>()> extraOverrides;
    // The link the launches are started with.
    std::optional<QString> launchLink;
    // Asks instead of the launch's scripted disclaimer when set.
    std::shared_ptr<DisclaimerConsent> consent;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<Preferences> prefs;
    std::unique_ptr<Launch> launch;

private:
    SingleInstanceLock::PathResolver _previousResolve;
};

} // namespace startuptest
