// The debounced settings save, the orphan sweep and the clearing of all data
// over a real preferences file, a real database file and real files in the
// test's private data folder; the core is a recording one.

#include "app/actions/store_action.h"

#include "app/common/files/app_path.h"
#include "app/common/settings/preferences.h"
#include "app/common/tasks/timing.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/model_mapping.h"
#include "app/models/config.h"
#include "app/actions/settings_action.h"
#include "app/actions/system_action.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "tests/core/fake_core_handler.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/file_test_support.h"

#include <gtest/gtest.h>

namespace storeactiontest {

using namespace std::chrono_literals;
using namespace filetest;

// Records the exits asked for, by whether they save.
class RecordingSystemAction : public SystemAction
{
public:
    // The list is held by reference, so it must outlive the action. The fixture owns it and drops
    // the cells in TearDown, while its own members still exist.
    RecordingSystemAction(cells::ProviderContainer &container, QList<bool> &exits)
        : SystemAction(container)
        , _exits(exits)
    {
    }

    // Ends at once and leaves the process running, so a test can go on to look at the files and
    // the stores after the clearing has asked for its exit.
    QCoro::Task<> handleExit(bool save) override
    {
        _exits.append(save);
        co_return;
    }

private:
    QList<bool> &_exits;
};

// The preferences, the database and the files live outside the container, so a test can drop the
// cells, make new ones and still find what was stored before. Saves run on the stepped clock and
// happen only when a test moves it.
class StoreActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    // `home` has to be known first, as the clearing builds its paths on it. The folders are
    // emptied here as well as in TearDown, so that a sweep meets only the files its own test has
    // put.
    void SetUp() override
    {
        home = awaitTask(appPath().homeDirPath());
        clearDataFolder();
    }
    // The listener goes before the container it listens in, and the files go last, once no action
    // is left that could use them.
    void TearDown() override
    {
        _settingsKept.reset();
        dropCells();
        clearDataFolder();
    }

    // Only these three folders are removed; anything else under `home` stays. A folder that is not
    // there is no error.
    void clearDataFolder()
    {
        for (const char *name : {"profiles", "scripts", "providers"})
            QDir(dataFile(QLatin1String(name))).removeRecursively();
    }

    // The container, its settings kept alive as the app-state manager
    // keeps them.
    cells::ProviderContainer &container()
    {
        // The cells start from `settings`, not from the preferences file. A test that needs both
        // to agree saves `settings` first, and a change made in an earlier container does not
        // carry over.
        QList<cells::Override> overrides = buildConfigOverrides(settings);
        overrides.append(preferencesStoreProvider.overrideWithValue(prefs));
        overrides.append(coreHandlerProvider.overrideWithValue(&core));
        overrides.append(systemActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<SystemAction> {
            return std::make_shared<RecordingSystemAction>(ref.container(), exits);
        }));
        cells::ProviderContainer &made = cells(overrides);
        // An assignment would make the new listener before it destroys the old one, so a second
        // container has to go through `freshContainer`, which resets the old listener first.
        _settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(made, configProvider);
        return made;
    }

    // A container made anew over the same stores.
    cells::ProviderContainer &freshContainer()
    {
        _settingsKept.reset();
        dropCells();
        return container();
    }

    // Passes no overrides, so `container()` has to be called before this.
    StoreAction &action() { return *cells().read(storeActionProvider); }

    QString dataFile(const QString &relative) const { return home + u'/' + relative; }

    // A file or folder written well before any sweep starts.
    void putOld(const QString &relative, const QByteArray &bytes = "x")
    {
        // The time is set after the write, because writing would move it back to the present.
        put(dataFile(relative), bytes);
        setModified(dataFile(relative), 1'600'000'000);
    }
    // Putting a file into a folder renews the folder's time, so call this after the files inside
    // have been put.
    void folderOld(const QString &relative)
    {
        QDir().mkpath(dataFile(relative));
        setModified(dataFile(relative), 1'600'000'000);
    }

    // Stores the row alone, with no configuration file. A test that needs `profiles/<id>.yaml`
    // puts it itself.
    void storeProfile(qint64 id)
    {
        Profile profile = Profile::normal(QStringLiteral("p") + QString::number(id), QStringLiteral("https://sub.example/a"));
        profile.id = id;
        awaitTask(db().profiles.put(toCompanion(profile)));
    }

    // Reads the preferences store, not the cells, so a change that is still waiting for its save
    // does not show. nullopt means that no settings are stored at all, which is how a cleared
    // store is told from one holding the default port 7890.
    [[nodiscard]] std::optional<qint64> storedMixedPort()
    {
        const std::optional<Json> map = awaitTask(prefs->getConfigMap());
        if (!map)
            return std::nullopt;
        return Config::realFromJson(map).patchClashConfig.mixedPort;
    }

    // Changes the cell only. The tests ask for the save themselves with `savePreferencesDebounce`.
    void changeMixedPort(qint64 port)
    {
        cells().notifier(patchClashConfigProvider).update([port](const PatchClashConfig &patch) {
            return patch.copyWith([port](PatchClashConfig &p) { p.mixedPort = port; });
        });
    }

    // The order of these members matters: `timers` refers to `clock`, and members are destroyed in
    // reverse, so the stepped source must be declared first to outlive its user.
    SteppedTimerSource clock;
    ScopedTimerSource timers{clock};
    std::shared_ptr<coretest::FakeCoreHandler> fakeCore = std::make_shared<coretest::FakeCoreHandler>();
    CoreController core{fakeCore, fakeCore};
    Config settings = Config::realFromJson(std::nullopt);
    QList<bool> exits;
    QString home;

private:
    std::unique_ptr<Heard<cells::Provider<Config>>> _settingsKept;
};

TEST_F(StoreActionTest, FiveChangesInABurstAreSavedOnce600msAfterTheLast)
{
    // Gives the store a port to read: without this save the checks in the burst would see nullopt
    // instead of 7890.
    awaitTask(prefs->saveConfig(settings));
    container();
    for (qint64 port : {7001, 7002, 7003, 7004, 7005}) {
        changeMixedPort(port);
        action().savePreferencesDebounce();
        clock.advance(100ms);
        EXPECT_EQ(storedMixedPort(), 7890) << "nothing is written within the burst";
    }
    // The calls came at 0, 100, 200, 300 and 400 ms and the clock now stands at 500. This step
    // leads to 999, which is 599 ms after the last call; a delay counted from the first call would
    // have ended at 600 and written already.
    clock.advance(499ms);
    EXPECT_EQ(storedMixedPort(), 7890);
    EXPECT_TRUE(debouncer().isPending(FunctionTag::savePreferences));

    clock.advance(1ms);
    // The step to 1000 ms only starts the write, which finishes through the event loop, hence the
    // wait. The value must be that of the last change.
    EXPECT_TRUE(spinUntil([&] { return storedMixedPort() == 7005; }));
    EXPECT_FALSE(debouncer().isPending(FunctionTag::savePreferences)) << "one write, nothing more to come";
}

// A secret the keyring does not take (its prompt dismissed, or no keyring
// at all): the settings it belongs to show what is stored again, the user
// reads why in a notice, and nothing of the change is stored. Other
// settings changed with it stay as they are, to be saved with the next
// change.
TEST_F(StoreActionTest, ASecretTheKeyringRefusesPutsItsSettingsBackAndSaysWhy)
{
    // `asStored` is asked twice in a round: it must be false once the change is made and true
    // again after the refused save.
    struct Case
    {
        const char *name;
        std::function<void(cells::ProviderContainer &)> change;
        std::function<bool(const Config &)> asStored;
    };
    const Case cases[] = {
        {"the external controller turned on",
         [](cells::ProviderContainer &c) { c.read(settingsActionProvider)->setExternalController(true); },
         [](const Config &c) {
             return c.patchClashConfig.externalController == ExternalControllerStatus::close
                    && c.patchClashConfig.secret.isEmpty();
         }},
        {"a WebDAV account",
         [](cells::ProviderContainer &c) {
             c.notifier(davSettingProvider).setValue(DAVProps{.uri = QStringLiteral("https://dav.example/"),
                                                              .user = QStringLiteral("me"),
                                                              .password = QStringLiteral("pw")});
         },
         [](const Config &c) { return !c.davProps.has_value(); }},
        {"proxy authentication turned on",
         [](cells::ProviderContainer &c) { c.read(settingsActionProvider)->setAuthenticationEnabled(true); },
         [](const Config &c) {
             return !c.networkProps.authentication.enable && c.networkProps.authentication.password.isEmpty();
         }},
    };
    // Each cause is paired with the key of the notice it must raise. With three changes for each
    // of the two causes, the loops below make six rounds.
    const std::pair<const char *, QString> causes[] = {{"not unlocked", QStringLiteral("keyringLockedTip")},
                                                       {"no keyring", QStringLiteral("keyringMissingTip")}};
    for (const auto &[cause, notice] : causes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(cause) + ": " + c.name);
            DialogsRecorder notices;
            // The round before left the keyring refusing, so it is opened again before the
            // starting settings are saved. It may refuse only after the new container is made and
            // the file has been read.
            credentials->memory().setWritable(true);
            credentials->memory().setMissing(false);
            awaitTask(prefs->saveConfig(settings));
            cells::ProviderContainer &cells = freshContainer();
            const QString storedBefore = contentOf(dir.filePath(QStringLiteral("prefs.json")));
            // Both causes refuse the write; only the second also reports the keyring as missing.
            // The expected notice decides which of them this round plays.
            credentials->memory().setWritable(false);
            credentials->memory().setMissing(notice == QStringLiteral("keyringMissingTip"));

            c.change(cells);
            // A setting without a secret, changed in the same batch. It must keep its new value in
            // the cells while the refused one goes back.
            changeMixedPort(7011);
            // Without this check a change that did nothing would pass the later one, since the
            // settings would look stored all along.
            ASSERT_FALSE(c.asStored(cells.read(configProvider))) << "the change did not happen";
            action().savePreferencesDebounce();
            clock.advance(600ms);
            // The refusal comes back asynchronously, and the notice is the sign that it has been
            // dealt with. The test stops here if none comes, as the checks below would then say
            // nothing.
            ASSERT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
            EXPECT_EQ(notices.notices(), (QList<RecordingDialogs::Notice>{{notice, MessageLevel::error, std::nullopt}}));
            EXPECT_TRUE(c.asStored(cells.read(configProvider))) << "the control still shows what was not stored";
            EXPECT_EQ(cells.read(patchClashConfigProvider).mixedPort, 7011) << "another setting was put back too";
            // The whole file is compared, so port 7011 must not have reached it either: a refused
            // secret holds back the entire write.
            EXPECT_EQ(contentOf(dir.filePath(QStringLiteral("prefs.json"))), storedBefore);
            EXPECT_TRUE(credentials->memory().entries().isEmpty());
        }
    }
}

// The rows name profile 12, script 5 and provider 31. Each kind also gets a file that no row
// names, so that every folder is tested both ways.
TEST_F(StoreActionTest, TheSweepRemovesWhatNoRowNamesAndKeepsWhatOneDoes)
{
    storeProfile(12);
    awaitTask(db().scripts.put(toCompanion(Script{.id = 5, .label = QStringLiteral("tidy")})));
    const ClashProvider provider{.id = 31, .label = QStringLiteral("ads")};
    awaitTask(db().clashProviders.put(toCompanion(provider)));
    for (const QString &file : {QStringLiteral("profiles/notes.txt"), QStringLiteral("profiles/12.yaml"),
                                QStringLiteral("profiles/7.yaml"), QStringLiteral("profiles/providers/7/a.yaml"),
                                QStringLiteral("profiles/providers/12/b.yaml"), QStringLiteral("scripts/5.js"),
                                QStringLiteral("scripts/3.js"), QStringLiteral("providers/rules/") + provider.fileName(),
                                QStringLiteral("providers/rules/gone.yaml")})
        putOld(file);
    // Aged only now, because putting the files above renewed the times of the folders that hold
    // them.
    for (const char *folder : {"profiles/providers/7", "profiles/providers/12", "profiles/providers"})
        folderOld(QLatin1String(folder));
    container();

    awaitTask(action().shakingStore());

    // `notes.txt` goes although it bears no id at all. Folder 7 is checked as a whole, not just
    // its file, while for 12 the file inside must survive.
    const struct
    {
        QString path;
        bool kept;
    } expected[] = {
        {"profiles/notes.txt", false},
        {"profiles/12.yaml", true},
        {"profiles/7.yaml", false},
        {"profiles/providers/7", false},
        {"profiles/providers/12/b.yaml", true},
        {"scripts/5.js", true},
        {"scripts/3.js", false},
        {"providers/rules/" + provider.fileName(), true},
        {"providers/rules/gone.yaml", false},
    };
    for (const auto &e : expected)
        EXPECT_EQ(exists(dataFile(e.path)), e.kept) << e.path.toStdString();
}

TEST_F(StoreActionTest, ClearingAsksTheCoreToDropEveryProfileClearsTheDataAndExitsWithoutSaving)
{
    storeProfile(12);
    // Profile 7 has a folder but no row, and 12 has a row. The names 0 and abc must lead to no
    // call to the core.
    for (const char *folder : {"profiles/providers/7", "profiles/providers/0", "profiles/providers/abc"})
        folderOld(QLatin1String(folder));
    putOld(QStringLiteral("profiles/12.yaml"));
    awaitTask(prefs->saveConfig(settings));
    // The answers are used in the order of the calls: the one for 7 succeeds and the one for 12
    // fails. The failure must be logged and must not stop the rest of the clearing.
    fakeCore->answer("\"\"");
    fakeCore->fail(coretest::transportFailure());
    container();
    // The list loads from the database, as at start-up.
    ASSERT_TRUE(spinUntil([&] { return !cells().read(profilesProvider).isEmpty(); }));

    awaitTask(action().handleClear());

    EXPECT_EQ(fakeCore->sent, QStringList({"clearEffect 7 default text", "clearEffect 12 default text"}));
    EXPECT_TRUE(log.lines().join('\n').contains("clearEffect(12) failed: ")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(storedMixedPort(), std::nullopt);
    EXPECT_FALSE(exists(dataFile(QStringLiteral("profiles"))));
    // A write that throws shows that the database was closed, not merely emptied.
    EXPECT_THROW(awaitTask(db().profiles.put(toCompanion(Profile::normal(QStringLiteral("late"), {})))),
                 std::exception)
        << "the database is closed";
    EXPECT_EQ(exits, QList<bool>{false});
}

TEST_F(StoreActionTest, ASettingsChangeJustBeforeClearingIsNeverWrittenBack)
{
    awaitTask(prefs->saveConfig(settings));
    container();
    changeMixedPort(7001);
    action().savePreferencesDebounce();
    // Half of the 600 ms is over, so the save of 7001 is still pending when the clearing starts.
    clock.advance(300ms);

    awaitTask(action().handleClear());
    changeMixedPort(7002);
    action().savePreferencesDebounce();
    // Goes well past the delay of both saves, the one pending before the clearing and the one
    // asked for after it. The events are then processed, so that a write started by either would
    // reach the store before it is read.
    clock.advance(5s);
    QCoreApplication::processEvents();

    EXPECT_EQ(storedMixedPort(), std::nullopt);
    EXPECT_EQ(exits, QList<bool>{false});
}

} // namespace storeactiontest
