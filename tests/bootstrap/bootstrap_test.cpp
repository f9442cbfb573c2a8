#include "tests/bootstrap/startup_fakes.h"

#include "app/models/log.h"
#include "app/providers/app_state.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "app/bootstrap/interim_forms.h"
#include "app/l10n/l10n.h"
#include "tests/bootstrap/box_clicks.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using startuptest::BootstrapTest;
using startuptest::Launch;

Config withController(ExternalControllerStatus status, const QString &secret)
{
    return Config().copyWith([&](Config &c) {
        c.patchClashConfig.externalController = status;
        c.patchClashConfig.secret = secret;
    });
}

Config withDisclaimerAccepted(Config config = {})
{
    return config.copyWith([](Config &c) { c.appSettingProps.acceptedDisclaimerVersion = 1; });
}

TEST_F(BootstrapTest, TheControllerSecretIsSettledAndSavedBeforeTheFirstFrame)
{
    struct Case
    {
        ExternalControllerStatus status;
        QString stored;
        bool expectSecret;
    };
    const Case cases[] = {
        {ExternalControllerStatus::open, QString(), true},
        {ExternalControllerStatus::close, QStringLiteral("abc"), false},
    };
    for (const Case &c : cases) {
        storeSettings(withController(c.status, c.stored));
        Launch &first = newLaunch();
        ASSERT_NE(awaitTask(first.bootstrap->init(14)), nullptr);
        const QString secret = first.state.container().read(patchClashConfigProvider).secret;
        EXPECT_EQ(!secret.isEmpty(), c.expectSecret);
        EXPECT_EQ(storedSettings().patchClashConfig.secret, secret);

        // The next launch starts with the saved secret and changes nothing.
        Launch &second = newLaunch();
        ASSERT_NE(awaitTask(second.bootstrap->init(14)), nullptr);
        EXPECT_EQ(second.state.container().read(patchClashConfigProvider).secret, secret);
    }
}

TEST_F(BootstrapTest, InitFillsTheGlobalStateAndTheStartValues)
{
    storeSettings(Config().copyWith([](Config &c) { c.appSettingProps.locale = QStringLiteral("ja"); }));
    Profile second = Profile::normal(QStringLiteral("second"));
    Profile first = Profile::normal(QStringLiteral("first"));
    first.order = 1;
    second.order = 2;
    awaitTask(ProfilesDao(db(), AgeSecretKeys(openPreferences())).put(second));
    awaitTask(ProfilesDao(db(), AgeSecretKeys(openPreferences())).put(first));

    Launch &l = newLaunch();
    l.appearance->accent = 0xFF3366CC;
    cells::ProviderContainer *cells = awaitTask(l.bootstrap->init(14));
    ASSERT_NE(cells, nullptr);

    EXPECT_EQ(l.state.appEnv(), QStringLiteral("stable"));
    EXPECT_EQ(l.state.packageInfo().version, QStringLiteral("2.0.1"));
    EXPECT_EQ(&l.state.container(), cells);
    EXPECT_EQ(cells->read(versionProvider), 14);
    EXPECT_EQ(cells->read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(cells->read(systemBrightnessProvider), Brightness::dark);
    EXPECT_FALSE(cells->read(initProvider));
    EXPECT_EQ(cells->read(logsProvider).maxLength(), 5000);
    EXPECT_EQ(cells->read(requestsProvider).maxLength(), 2000);
    EXPECT_EQ(cells->read(trafficsProvider).maxLength(), 30);
    EXPECT_EQ(cells->read(dynamicColorProvider).accentColor, 0xFF3366CC);
    QStringList labels;
    for (const Profile &profile : cells->read(profilesProvider))
        labels.append(profile.label);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(l.window->calls, QStringList{QStringLiteral("init 14")});
    EXPECT_TRUE(l.exits.isEmpty());
    EXPECT_FALSE(l.state.attached);
}

TEST_F(BootstrapTest, TheSavedLocaleWinsOverThePlatforms)
{
    struct Case
    {
        std::optional<QString> saved;
        QLocale platform;
        QString loaded;
    };
    const Case cases[] = {
        {QStringLiteral("ja"), QLocale(QStringLiteral("en_US")), QStringLiteral("ja")},
        {QStringLiteral("zh_CN"), QLocale(QStringLiteral("ja_JP")), QStringLiteral("zh_CN")},
        {std::nullopt, QLocale(QStringLiteral("en_US")), QStringLiteral("en_US")},
        {std::nullopt, QLocale(QStringLiteral("ru_RU")), QStringLiteral("ru_RU")},
    };
    for (const Case &c : cases) {
        storeSettings(Config().copyWith([&](Config &config) { config.appSettingProps.locale = c.saved; }));
        Launch &l = newLaunch(false, c.platform);
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        ASSERT_TRUE(l.loadedLocale);
        EXPECT_EQ(l.loadedLocale->localeName(), c.loaded);
    }
}

TEST_F(BootstrapTest, ASecondCopyEndsQuietlyBeforeAnythingElse)
{
    SingleInstanceLock other;
    ASSERT_TRUE(awaitTask(other.acquire()));
    LogCapture log;
    Launch &l = newLaunch();

    EXPECT_EQ(awaitTask(l.bootstrap->init(14)), nullptr);
    EXPECT_EQ(l.exits, QList<int>{0});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] another instance owns the data directory, exiting")));
    EXPECT_FALSE(l.state.hasContainer());
    EXPECT_TRUE(l.window->calls.isEmpty());
}

TEST_F(BootstrapTest, WithoutSystemColoursTheAccentIsTheDefaultAndThereAreNoSeeds)
{
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
    const DynamicColorSeeds seeds = l.state.container().read(dynamicColorProvider);
    EXPECT_EQ(seeds.accentColor, 0xFFD8C0C3);
    EXPECT_FALSE(seeds.darkSeed);
    EXPECT_FALSE(seeds.lightSeed);
}

TEST_F(BootstrapTest, AttachAsksForConsentAfterTheFirstFrame)
{
    struct Case
    {
        qint64 accepted;
        bool agree;
        int asked;
        qint64 acceptedAfter;
        QStringList tail;
    };
    const QStringList started{QStringLiteral("startCore"), QStringLiteral("initStatus"),
                              QStringLiteral("autoUpdateResources"), QStringLiteral("refreshLocationPermissions")};
    const Case cases[] = {
        {0, true, 1, 1, started},
        {0, false, 1, 0, {QStringLiteral("handleExit saving")}},
        {1, false, 0, 1, started},
    };
    for (const Case &c : cases) {
        storeSettings(Config().copyWith([&](Config &config) {
            config.appSettingProps.acceptedDisclaimerVersion = c.accepted;
            config.appSettingProps.autoLaunch = true;
        }));
        Launch &l = newLaunch();
        l.disclaimer->agree = c.agree;
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        awaitTask(l.bootstrap->attach());

        EXPECT_EQ(l.disclaimer->asked, c.asked);
        EXPECT_EQ(l.state.container().read(appSettingProvider).acceptedDisclaimerVersion, c.acceptedAfter);
        const QStringList head{QStringLiteral("updateTray"), QStringLiteral("autoUpdateProfiles"),
                               QStringLiteral("autoCheckUpdate"), QStringLiteral("updateAutoLaunch on")};
        EXPECT_EQ(l.actions->calls, head + c.tail);
        EXPECT_EQ(l.state.container().read(initProvider), c.agree || c.accepted >= 1);
        EXPECT_EQ(l.window->calls, (QStringList{QStringLiteral("init 14"), QStringLiteral("show")}));
        EXPECT_TRUE(l.state.attached);
    }
}

TEST_F(BootstrapTest, OnTheFirstStartTheDisclaimerBoxDecidesWhetherTheCoreStarts)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    QWidget window;
    window.show();
    consent = std::make_shared<MessageBoxDisclaimer>(&window);
    struct Case
    {
        QString press;
        qint64 acceptedAfter;
        QStringList tail;
    };
    const Case cases[] = {
        {QStringLiteral("Agree"), 1,
         {QStringLiteral("startCore"), QStringLiteral("initStatus"), QStringLiteral("autoUpdateResources"),
          QStringLiteral("refreshLocationPermissions")}},
        {QStringLiteral("Exit"), 0, {QStringLiteral("handleExit saving")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        storeSettings(Config());
        Launch &l = newLaunch();
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        const boxclicks::BoxHand hand(boxclicks::clickOn(c.press));
        awaitTask(l.bootstrap->attach());

        ASSERT_TRUE(hand.found);
        EXPECT_EQ(hand.title, QStringLiteral("Disclaimer"));
        EXPECT_EQ(l.state.container().read(appSettingProvider).acceptedDisclaimerVersion, c.acceptedAfter);
        const QStringList head{QStringLiteral("updateTray"), QStringLiteral("autoUpdateProfiles"),
                               QStringLiteral("autoCheckUpdate"), QStringLiteral("updateAutoLaunch off")};
        EXPECT_EQ(l.actions->calls, head + c.tail);
        EXPECT_EQ(l.state.container().read(initProvider), c.acceptedAfter == 1);
    }
}

TEST_F(BootstrapTest, ABrokenPreferencesStoreIsOfferedForDeletionThenTheAppExitsWithoutSaving)
{
    struct Case
    {
        std::optional<bool> answer;
        bool deleted;
    };
    const Case cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
    for (const Case &c : cases) {
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ broken");
        file.close();
        DialogsRecorder dialogs;
        dialogs.recorded().messageAnswers = {c.answer};
        Launch &l = newLaunch(true);
        ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
        awaitTask(l.bootstrap->attach());

        ASSERT_EQ(dialogs.recorded().messages().size(), 1);
        EXPECT_EQ(dialogs.recorded().messages().front().title, QStringLiteral("Tip"));
        EXPECT_EQ(dialogs.recorded().messages().front().text, QStringLiteral("The cache is corrupted. Clear it?"));
        EXPECT_EQ(QFile::exists(prefsPath()), !c.deleted);
        // Nothing goes online or touches the login item on default settings;
        // no disclaimer, no core.
        EXPECT_EQ(l.actions->calls,
                  (QStringList{QStringLiteral("updateTray"), QStringLiteral("handleExit not saving")}));
        EXPECT_EQ(l.disclaimer->asked, 0);
    }
}

TEST_F(BootstrapTest, ASilentLaunchLeavesTheWindowHidden)
{
    storeSettings(withDisclaimerAccepted().copyWith([](Config &c) { c.appSettingProps.silentLaunch = true; }));
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(11)), nullptr);
    awaitTask(l.bootstrap->attach());
    EXPECT_EQ(l.window->calls, (QStringList{QStringLiteral("init 11"), QStringLiteral("hide")}));
}

TEST_F(BootstrapTest, AttachRunsOnceAndThenFeedsTheLogList)
{
    storeSettings(withDisclaimerAccepted());
    Launch &l = newLaunch();
    ASSERT_NE(awaitTask(l.bootstrap->init(14)), nullptr);
    awaitTask(l.bootstrap->attach());
    const int calls = int(l.actions->calls.size());
    awaitTask(l.bootstrap->attach());
    EXPECT_EQ(l.actions->calls.size(), calls);

    LogCapture console;
    commonPrint().log(QStringLiteral("after attach"), LogLevel::warning);
    commonPrint().detach();
    QCoreApplication::processEvents();
    const FixedList<LogPtr> logs = l.state.container().read(logsProvider);
    ASSERT_EQ(logs.list().size(), 1);
    EXPECT_EQ(logs.list().front()->payload, QStringLiteral("[APP] after attach"));
    EXPECT_EQ(logs.list().front()->logLevel, LogLevel::warning);
}

TEST(DynamicColorSeeds, TonesFortyAndEightyOfAFullPalette)
{
    QList<qint64> palette;
    for (int tone = 0; tone < 13; ++tone)
        palette.append(0xFF000000 + tone);
    struct Case
    {
        std::optional<QList<qint64>> palette;
        std::optional<qint64> accent;
        DynamicColorSeeds expected;
    };
    DynamicColorSeeds full;
    full.accentColor = 0xFF112233;
    full.lightSeed = 0xFF000004;
    full.darkSeed = 0xFF000008;
    const Case cases[] = {
        {palette, 0xFF112233, full},
        {palette.mid(0, 12), std::nullopt, DynamicColorSeeds()},
        {std::nullopt, std::nullopt, DynamicColorSeeds()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dynamicColorSeeds(c.palette, c.accent), c.expected);
}

TEST(DynamicColorSeeds, PortalValuesOutsideTheirRangeMeanUnset)
{
    EXPECT_EQ(accentFromPortalRgb(1.0, 0.2, 0.0), 0xFFFF3300);
    EXPECT_EQ(accentFromPortalRgb(-1.0, -1.0, -1.0), std::nullopt);
    EXPECT_EQ(accentFromPortalRgb(0.5, 1.5, 0.5), std::nullopt);
    EXPECT_EQ(brightnessFromPortalScheme(1), Brightness::dark);
    EXPECT_EQ(brightnessFromPortalScheme(2), Brightness::light);
    EXPECT_EQ(brightnessFromPortalScheme(0), std::nullopt);
}

} // namespace
