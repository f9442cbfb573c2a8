// The shared commands: the start/stop toggle, the mode cycle, the traffic
// poll against the stand-in core (a real child process behind the real
// controller) and the update check against a release manifest served on
// 127.0.0.1.

#include "app/actions/common_action.h"

#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/action_core_support.h"
#include "tests/actions/recording_setup_action.h"

#include <gtest/gtest.h>

namespace commonactiontest {

using namespace actioncoretest;
using recordingsetup::RecordingSetupAction;

// Drives CommonAction through a provider container and checks what comes out: recorded setup
// calls, changed cells, dialogs, notices and opened links. The fixture gathers overrides in SetUp
// and builds the container from them on first use, so a test that needs one more must append it
// before it reads anything. An update check runs from the release host setting to the local
// server, then from the manifest to a dialog whose scripted answer decides what follows. Tests
// that need another release host build their own container but share the fixture's recorders.
const QHash<QString, QString> kEnglish = {
    {QStringLiteral("discoverNewVersion"), QStringLiteral("New version found")},
    {QStringLiteral("goDownload"), QStringLiteral("Download")},
    {QStringLiteral("noLongerRemind"), QStringLiteral("Don't remind me again")},
    {QStringLiteral("cancel"), QStringLiteral("Cancel")},
    {QStringLiteral("checkUpdate"), QStringLiteral("Check for updates")},
    {QStringLiteral("checkUpdateError"), QStringLiteral("The app is already up to date")},
    {QStringLiteral("noUpdateSourceTip"), QStringLiteral("No update source is set up in this build")},
    {QStringLiteral("changelogFeatures"), QStringLiteral("New features")},
    {QStringLiteral("changelogBreaking"), QStringLiteral("Breaking changes")},
};

class CommonActionTest : public ::testing::Test
{
protected:
    CommonActionTest()
    {
        // A key that is not in the table comes back unchanged, so an unexpected message shows up
        // in a failed comparison under its key instead of as an empty text.
        installMessageLookup([](const QString &key, const QVariantList &) { return kEnglish.value(key, key); });
    }
    // The lookup is installed through a free function and would outlive the fixture, so an empty
    // one takes its place.
    ~CommonActionTest() override { installMessageLookup({}); }

    void SetUp() override
    {
        // The server has to be up before its address goes into the endpoints below. A fatal
        // failure here also keeps the test body from running.
        ASSERT_TRUE(site.start());
        // The version every served tag is compared with: 1.2.4 is newer, 1.2.2 is not.
        source.runningVersion = QStringLiteral("1.2.3");
        source.openLink = [this](const QUrl &url) { opened.append(url.toString()); };
        overrides.append(recordingsetup::recordingSetup(setup));
        overrides.append(updateSourceProvider.overrideWithValue(source));
        overrides.append(lookupEndpointsProvider.overrideWithValue(withReleaseHost(site.url(QString()))));
    }

    [[nodiscard]] static LookupEndpoints withReleaseHost(const QString &host)
    {
        return LookupEndpoints().copyWith([&](LookupEndpoints &e) { e.releaseHost = host; });
    }

    // Builds the container once, on the first call, and hands out the same one afterwards.
    // action() and settings() come through here too, so either of them ends the time in which an
    // override can still be added.
    cells::ProviderContainer &cells()
    {
        if (!_cells) {
            _cells = std::make_unique<cells::ProviderContainer>(overrides);
            // The callback does nothing. The subscription is held so that the config provider has
            // a listener for as long as the container lives.
            _settingsKept = _cells->listen(configProvider, [](const Config &) {});
        }
        return *_cells;
    }
    [[nodiscard]] CommonAction &action() { return *cells().read(commonActionProvider); }
    [[nodiscard]] AppSettingProps settings() { return cells().read(appSettingProvider); }
    // Sets what the next manifest request gets, and can be called again between checks. Building
    // the text through the JSON library escapes the quotes and line breaks in the notes.
    void serveRelease(const QString &tag, const QString &body)
    {
        _manifest = nlohmann::json{{"tag_name", tag.toStdString()}, {"body", body.toStdString()}}.dump();
    }
    // The list grows over the whole test and is not cleared, so the tests compare counts before
    // and after or look at the last entry.
    [[nodiscard]] QList<MessageDialog> dialogsShown() const { return notices.recorded().messages(); }

    // Reads the manifest at the time of the request, so a release set after the server started is
    // still served. A check that asks at another path gets a 404 and therefore no release.
    TestHttpServer site{[this](const ReceivedRequest &request) {
        if (request.target == "/app-latest.json")
            return TestReply{200, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(_manifest)};
        return TestReply{404, {}, "none"};
    }};
    DialogsRecorder notices;
    LogCapture log;
    UpdateSource source;
    std::shared_ptr<RecordingSetupAction> setup;
    QStringList opened;
    QList<cells::Override> overrides;

private:
    std::string _manifest;
    std::unique_ptr<cells::ProviderContainer> _cells;
    // Declared after the container, so it is destroyed first and the listener is gone before the
    // container is.
    cells::Subscription _settingsKept;
};

TEST_F(CommonActionTest, TheToggleStartsWhatIsStoppedAndStopsWhatRuns)
{
    struct Case
    {
        const char *name;
        bool running;
        // When starting, this decides the initialize flag, which is its opposite: not attached
        // gives initialize: true. A stop passes false.
        bool attached;
        QString call;
    };
    const Case cases[] = {
        {"before start-up attached: a full start", false, false, QStringLiteral("setRunning(true, initialize: true)")},
        {"stopped", false, true, QStringLiteral("setRunning(true, initialize: false)")},
        {"running", true, true, QStringLiteral("setRunning(false, initialize: false)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Having a run time at all is what counts as running; the 5 itself does not matter.
        cells().notifier(runTimeProvider).setValue(c.running ? std::optional<qint64>(5) : std::nullopt);
        cells().notifier(initProvider).setValue(c.attached);
        action().toggleRunningCallback()();
        // The callback gives nothing to await, so the test spins until the recorder has seen the
        // call.
        ASSERT_TRUE(spinUntil([&] { return !setup->calls.isEmpty(); }));
        EXPECT_EQ(setup->calls, QStringList{c.call});
        // The recorder is shared by the cases. Left in place, this entry would end the next wait
        // at once and be compared with the wrong call.
        setup->calls.clear();
    }
    EXPECT_TRUE(notices.notices().isEmpty());

    // The cells still hold the last case, running and attached, so this toggle is a stop that
    // fails. Nobody awaits it, which leaves the error notice as the only place where the failure
    // can be seen.
    setup->failure = std::make_exception_ptr(MessageException(QStringLiteral("listener refused")));
    action().toggleRunning();
    ASSERT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
    EXPECT_EQ(notices.notices().first().level, MessageLevel::error);
    EXPECT_TRUE(notices.notices().first().text.contains(QStringLiteral("listener refused")));
}

TEST_F(CommonActionTest, TheModeCyclesRuleGlobalDirectAndTheSpeedTitleFlips)
{
    EXPECT_EQ(cells().read(patchClashConfigProvider).mode, Mode::rule);
    // Three steps from rule bring the mode back to rule, so the last one checks the wrap-around.
    // The cell is read straight after the call, which means the change has to be made before
    // updateMode returns.
    for (const Mode expected : {Mode::global, Mode::direct, Mode::rule}) {
        action().updateMode();
        EXPECT_EQ(cells().read(patchClashConfigProvider).mode, expected);
    }

    // Taken from the current settings, so the test holds whichever default the title has. The
    // second flip has to restore it.
    const bool shown = settings().showTrayTitle;
    action().updateSpeedStatisticsCallback()();
    EXPECT_EQ(settings().showTrayTitle, !shown);
    action().updateSpeedStatistics();
    EXPECT_EQ(settings().showTrayTitle, shown);
}

// One reading asks for the speed and the totals and changes no cell: the
// live traffic cell keeps the history.
TEST_F(CommonActionTest, AReadingAsksForTheSpeedAndTheTotalsAndWritesNothing)
{
    CoreUnderTest core(QStringLiteral("traffic"));
    ASSERT_TRUE(core.startAndInit());
    // Must come before the first action() below, which builds the container.
    overrides.append(coreHandlerProvider.overrideWithValue(core.controller.get()));
    // Starting and initialising the core sent calls of its own; without this they would be in the
    // list compared below.
    core.relay->sent.clear();

    const TrafficReading reading = awaitTask(action().readTraffic());
    EXPECT_TRUE(reading.current.has_value());
    EXPECT_TRUE(reading.total.has_value());
    QStringList methods;
    for (const SentCall &call : core.relay->sent)
        methods.append(call.method);
    EXPECT_EQ(methods, (QStringList{QStringLiteral("getTraffic"), QStringLiteral("getTotalTraffic")}));
    EXPECT_TRUE(cells().read(trafficsProvider).isEmpty());
}

TEST_F(CommonActionTest, OnlyANewerReleaseIsOffered)
{
    struct Case
    {
        const char *tag;
        bool offered;
    };
    // Against 1.2.3, a leading v makes no difference, an equal or lower version is not offered, a
    // build number as in 1.2.3+1 counts as newer, and the two-part v2.0 still compares as higher.
    const Case cases[] = {
        {"v1.2.3", false},
        {"1.2.3", false},
        {"1.2.2", false},
        {"1.2.4", true},
        {"1.2.3+1", true},
        {"v2.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        serveRelease(QString::fromLatin1(c.tag), QStringLiteral("- A fix"));
        // Earlier cases have left their dialogs in the list: 1.2.4 takes the count from 0 to 1,
        // and v2.0 from 2 to 3.
        const qsizetype before = dialogsShown().size();
        EXPECT_EQ(awaitTask(action().autoCheckUpdate()), c.offered);
        EXPECT_EQ(dialogsShown().size(), before + (c.offered ? 1 : 0));
    }
}

TEST_F(CommonActionTest, TheAutomaticOfferCanTurnItselfOffAndTheUsersOfferCannot)
{
    serveRelease(QStringLiteral("1.2.4"), QStringLiteral("Notes\n- Faster start\n- Fewer crashes\n"));

    // Download.
    notices.recorded().messageAnswers = {true};
    // The result tells that an offer was made, not how it was answered: the refused offer further
    // down returns true as well.
    EXPECT_TRUE(awaitTask(action().autoCheckUpdate()));
    ASSERT_EQ(dialogsShown().size(), 1);
    // Copied, because the list it comes from is a temporary that is gone after this statement.
    const MessageDialog offer = dialogsShown().first();
    EXPECT_EQ(offer.title, QStringLiteral("New version found"));
    EXPECT_EQ(offer.confirmText, QStringLiteral("Download"));
    EXPECT_EQ(offer.cancelText, QStringLiteral("Don't remind me again"));
    // The tag and an empty line come first, then the lines of the body that start with a dash,
    // each with a space added before its line break. The line "Notes" is dropped.
    EXPECT_EQ(offer.text, QStringLiteral("1.2.4 \n\n- Faster start \n- Fewer crashes \n"));
    EXPECT_EQ(opened, QStringList{site.url(QStringLiteral("/download"))});
    EXPECT_TRUE(settings().autoCheckUpdate);

    // The user's own check offers Cancel, which changes nothing.
    notices.recorded().messageAnswers = {false};
    // The same answer, false, means two things: here it is Cancel, while in the automatic offer
    // below it switches the automatic check off.
    awaitTask(action().checkUpdate());
    ASSERT_EQ(dialogsShown().size(), 2);
    EXPECT_EQ(dialogsShown().last().cancelText, QStringLiteral("Cancel"));
    EXPECT_TRUE(settings().autoCheckUpdate);

    // Don't remind me again.
    notices.recorded().messageAnswers = {false};
    EXPECT_TRUE(awaitTask(action().autoCheckUpdate()));
    EXPECT_FALSE(settings().autoCheckUpdate);
    EXPECT_FALSE(awaitTask(action().autoCheckUpdate())) << "off: nothing is asked";
    // One downloaded, one cancelled and one refused for good. The check after that added none.
    EXPECT_EQ(dialogsShown().size(), 3);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(CommonActionTest, TheUsersCheckSaysUpToDateOnlyWhenTheManifestSaysSo)
{
    serveRelease(QStringLiteral("v1.2.3"), QString());
    awaitTask(action().checkUpdate());
    ASSERT_EQ(dialogsShown().size(), 1);
    EXPECT_EQ(dialogsShown().first().title, QStringLiteral("Check for updates"));
    EXPECT_EQ(dialogsShown().first().text, QStringLiteral("The app is already up to date"));
    EXPECT_FALSE(dialogsShown().first().cancelable) << "a plain notice has one button";
    EXPECT_TRUE(notices.notices().isEmpty());

    // No manifest to be had: a dialog titled like the check, never "up to
    // date".
    cells::ProviderContainer offline{{updateSourceProvider.overrideWithValue(source),
                                      lookupEndpointsProvider.overrideWithValue(
                                          withReleaseHost(TestHttpServer::closedUrl(QString())))}};
    // This container has the fixture's source but a closed address as its host. Its dialogs reach
    // the same recorder, so the count goes on from 1 to 2.
    awaitTask(offline.read(commonActionProvider)->checkUpdate());
    ASSERT_EQ(dialogsShown().size(), 2);
    EXPECT_EQ(dialogsShown().last().title, QStringLiteral("Check for updates"));
    EXPECT_NE(dialogsShown().last().text, QStringLiteral("The app is already up to date"));
    EXPECT_TRUE(notices.notices().isEmpty());
    EXPECT_FALSE(awaitTask(offline.read(commonActionProvider)->autoCheckUpdate())) << "the automatic check only logs";
    EXPECT_EQ(dialogsShown().size(), 2);
    EXPECT_TRUE(notices.notices().isEmpty());
}

// The release host is a setting without a default: no host, no request,
// and one info line that says why; the user who asked is told in a notice.
TEST_F(CommonActionTest, WithoutAReleaseHostNothingIsAskedAndTheLogSaysSo)
{
    // Newer than the running version, so a check that did reach the server would end in an offer
    // and fail the test.
    serveRelease(QStringLiteral("9.9.9"), QString());
    QList<std::pair<LogLevel, QString>> lines;
    // The sink writes to a local list by reference, so it has to be detached before the test
    // returns.
    commonPrint().attach([&lines](LogLevel level, const QString &line) { lines.append({level, line}); });
    const QString skipped = QStringLiteral("[APP] no release host is set, the update check is skipped");
    // Blanks and a lone slash count as no host, just like the empty string.
    for (const QString &unset : {QString(), QStringLiteral("  "), QStringLiteral("/")}) {
        SCOPED_TRACE(unset.toStdString());
        lines.clear();
        cells::ProviderContainer noHost{
            {updateSourceProvider.overrideWithValue(source), lookupEndpointsProvider.overrideWithValue(withReleaseHost(unset))}};
        EXPECT_FALSE(awaitTask(noHost.read(commonActionProvider)->autoCheckUpdate()));
        awaitTask(noHost.read(commonActionProvider)->checkUpdate());
        EXPECT_EQ(lines, (QList<std::pair<LogLevel, QString>>{{LogLevel::info, skipped}, {LogLevel::info, skipped}}));
    }
    commonPrint().detach();
    // Also the baseline for the single request counted at the end of the test.
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(dialogsShown().isEmpty());
    // One notice for each of the three checks the user asked for; the
    // automatic check stays quiet.
    const RecordingDialogs::Notice told{QStringLiteral("No update source is set up in this build"), MessageLevel::info,
                                        std::nullopt};
    EXPECT_EQ(notices.notices(), (QList<RecordingDialogs::Notice>{told, told, told}));

    // The default document has none.
    EXPECT_TRUE(Config::realFromJson(std::nullopt).lookupEndpoints.releaseHost.isEmpty());

    // A host with spaces and a trailing slash is asked at its manifest path,
    // and its download page opens from the same origin.
    cells::ProviderContainer spaced{{updateSourceProvider.overrideWithValue(source),
                                     lookupEndpointsProvider.overrideWithValue(
                                         withReleaseHost(QStringLiteral(" ") + site.url(QStringLiteral("/ "))))}};
    notices.recorded().messageAnswers = {true};
    EXPECT_TRUE(awaitTask(spaced.read(commonActionProvider)->autoCheckUpdate()));
    ASSERT_EQ(site.requests().size(), 1);
    // The blanks and the trailing slash are taken off before the path is added; otherwise the
    // target would start with two slashes.
    EXPECT_EQ(site.requests().first().target, "/app-latest.json");
    EXPECT_EQ(opened, QStringList{site.url(QStringLiteral("/download"))});
}

TEST(ReleaseSpanTest, TheStructuredChangelogListsItsVisibleGroupsAndTextStaysPlain)
{
    // There is no fixture here, so the test installs the lookup itself and has to remove it at the
    // end.
    installMessageLookup([](const QString &key, const QVariantList &) { return kEnglish.value(key, key); });
    const QString changelog = QStringLiteral(
        "Intro <b>bold</b>\n<!-- brannock:changelog:json\n"
        R"({"schemaVersion":2,"versions":[{"version":"1.2.4","tag":"v1.2.4","groups":[)"
        R"({"type":"feat","entries":[{"id":"1","text":"Tabs <i>everywhere</i>"}]},)"
        R"({"type":"unknown","entries":[{"id":"2","text":"hidden"}]},)"
        R"({"type":"breaking","entries":[{"id":"3","text":"Old files go"}]}]}]})"
        "\n-->\n");
    // Only the JSON block is used: the intro is left out, and so is the group of unknown type with
    // its entry. The feat and breaking groups get their titles from the message table, with an
    // empty line between them. Angle brackets in the version and the entries come through
    // unescaped.
    EXPECT_EQ(CommonAction::_releaseSpan(QStringLiteral("<v1.2.4>"), changelog),
              QStringLiteral("<v1.2.4> \n\nNew features\n• Tabs <i>everywhere</i>\n"
                             "\nBreaking changes\n• Old files go\n"));
    EXPECT_EQ(CommonAction::_releaseSpan(QStringLiteral("v1"), std::nullopt), QStringLiteral("v1 \n\n"));
    installMessageLookup({});
}

} // namespace commonactiontest
