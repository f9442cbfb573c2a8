// The profiles action over a real database file, subscriptions served by a
// real HTTP server on 127.0.0.1 and the stand-in core as a real child behind
// the real controller, which validates, decrypts, decodes share links and
// forgets profiles. The setup and provider actions only record.

#include "app/actions/profiles_action.h"

#include "app/core/errors/user_facing_error.h"
#include "app/common/files/app_path.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/common/system/picker.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/model_mapping.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "tests/core/core_test_support.h"
#include "tests/core/suite_core.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/profiles_action_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/file_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>


namespace profilesactiontest {

using namespace filetest;

// The baseline configuration: `seed` writes it for stored profiles, and the tests compare files
// with it byte for byte to see whether an update touched them. The core must accept it as it
// stands, so a change here has to keep the group members and the rule target resolvable. The
// selection test reuses the names `Choice` and `up`.
const QByteArray kValidConfig = "mixed-port: 7890\n"
                                "proxies:\n"
                                "  - {name: up, type: socks5, server: 127.0.0.1, port: 1080}\n"
                                "proxy-groups:\n"
                                "  - {name: Choice, type: select, proxies: [up, DIRECT]}\n"
                                "rules:\n"
                                "  - MATCH,Choice\n";
// Shared by `englishMessage` and the encryption test, so the text that is looked up and the text
// that is expected cannot drift apart.
const QString kAgeRequired =
    QStringLiteral("This profile is encrypted with age and needs an age secret key to decrypt");

// The English texts these tests read; others read as their key.
QString englishMessage(const QString &key, const QVariantList &args)
{
    // An index past the end gives an empty string rather than an out-of-range access, so a message
    // called with too few arguments shows up as a text mismatch in the test.
    const auto arg = [&](int i) { return i < args.size() ? args.at(i).toString() : QString(); };
    if (key == u"shareLinksInvalid")
        return QStringLiteral("No proxy could be read from the links");
    if (key == u"shareLinkUnreadable")
        return QStringLiteral("No proxy could be read from ") + arg(0);
    if (key == u"proxiesProfileLabel")
        return arg(0) + QStringLiteral(" and others (") + arg(1) + QStringLiteral(" proxies)");
    if (key == u"ageSecretKeyRequiredTip")
        return kAgeRequired;
    if (key == u"invalidLinkTip")
        return QStringLiteral("Not a subscription link or a proxy share link");
    if (key == u"failedItem")
        return arg(0) + QStringLiteral(": ") + arg(1);
    if (key == u"pleaseUploadValidQrcode")
        return QStringLiteral("Please upload a valid QR code");
    if (key == u"addProfile")
        return QStringLiteral("Add profile");
    if (key == u"profileLinkWebPageTip")
        return QStringLiteral("The link returned a web page, not a profile");
    if (key == u"profileLinkInvalidTip")
        return QStringLiteral("The link did not return a valid profile");
    if (key == u"profileFileInvalidLineTip")
        return QStringLiteral("The file is not a valid profile, at line ") + arg(0);
    // An unlisted key comes back as itself, so a message without a text here is still recognisable
    // when it turns up in a failed comparison.
    return key;
}

// Compresses through the system's gzip program. The `-n` option leaves the name and time stamp out
// of the header, so equal input gives equal bytes. If the program cannot start, the result is
// empty.
QByteArray gzipOf(const QByteArray &data)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    gzip.write(data);
    // gzip reads its standard input to the end. Without closing the channel it would keep waiting
    // for more data, and the wait below would run into its time limit.
    gzip.closeWriteChannel();
    gzip.waitForFinished();
    return gzip.readAllStandardOutput();
}

// Runs a tool of the system to its end; its standard output.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand in a
    // function that returns one. The caller therefore still gets whatever output there was after a
    // failed run.
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The text a screen shows for the failure of `task`; empty when it succeeds.
QString userFacingText(QCoro::Task<> task)
{
    // Catches whatever was thrown and hands the live exception to the program's own translation,
    // so tests compare what a user would read and not `what()`. It has to be called inside the
    // handler, as `std::current_exception` is null outside one.
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return userFacingErrorMessage(std::current_exception());
    }
    return {};
}

// Names come back in document order, which the tests compare as a list. A document without
// `proxies`, or a proxy without `name`, makes `at` throw and so fails the calling test.
QStringList proxyNamesIn(const QByteArray &yaml)
{
    QStringList names;
    const Json document = loadPlainYamlUtf8(yaml);
    for (const Json &proxy : document.at("proxies"))
        names.append(QString::fromStdString(proxy.at("name").get<std::string>()));
    return names;
}

// Runs the real action against a real core and a local server, with the user's side replaced:
// `dialogs` answers questions and keeps what was shown, `pickerService` supplies files and images,
// and `setup` and `providers` count what the action asked of them. The core is shared by the
// suite, while the server, the fakes and the container belong to a single test.
class ProfilesActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    // One core child serves the whole suite, held in the static `core`. A test must therefore not
    // stop it, and must not count on the core having seen no earlier profiles.
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("profiles")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `core`
        // without checking it again.
        ASSERT_NE(core, nullptr);
        installMessageLookup(&englishMessage);
        // Dialogs, picker and message lookup are installed program-wide, not in the container. The
        // earlier dialogs are kept so that TearDown can put them back for whatever test runs next.
        _previousDialogs = installDialogs(dialogs);
        picker().setService(pickerService);
        home = awaitTask(appPath().homeDirPath());
        temp = awaitTask(appPath().tempPath());
        // Profile files live under the program's home and not in the test's own `dir`, so files of
        // an earlier test could still be there. The refused add expects this folder to hold no
        // file at all.
        QDir(home + QStringLiteral("/profiles")).removeRecursively();
        // The core handler is the real controller. The two actions are swapped for recorders, so
        // applying a profile or stopping the proxy leaves a count or an entry behind instead of
        // doing the work.
        cells({coreHandlerProvider.overrideWithValue(core),
               setupActionProvider.overrideWithValue(std::shared_ptr<SetupAction>(setup)),
               clashProvidersActionProvider.overrideWithValue(std::shared_ptr<ClashProvidersAction>(providers))});
        // Kept alive as the app-state manager and the screens keep them.
        _settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(cells(), configProvider);
        _keysKept = std::make_unique<Heard<cells::NotifierProvider<UpdatingKeys>>>(cells(), updatingKeysProvider);
        ASSERT_TRUE(server.start());
    }
    void TearDown() override
    {
        // The list's writes are fire and forget: the queue drains before the
        // database goes.
        const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
            // An empty set of rewrites changes nothing. The job exists to be waited for: once it
            // has had its turn, the writes queued before it are done.
            co_return Profiles::Rewrites();
        };
        awaitTask(cells().notifier(profilesProvider).rewriteCustom(nothing));
        // Both listeners were made over the container, so they are released before it is dropped.
        _keysKept.reset();
        _settingsKept.reset();
        dropCells();
        picker().setService(nullptr);
        installDialogs(_previousDialogs);
        // An empty function takes `englishMessage` out again, so later tests do not read these
        // texts.
        installMessageLookup({});
    }

    ProfilesAction &action() { return *cells().read(profilesActionProvider); }
    QList<Profile> profiles() { return cells().read(profilesProvider); }
    std::optional<qint64> currentId() { return cells().read(currentProfileIdProvider); }
    // The file name is the id alone, so profile 11 is stored at `profiles/11.yaml` whatever its
    // label is. Renaming a profile does not move its file.
    QString profileFile(qint64 id) const { return home + QStringLiteral("/profiles/") + QString::number(id) + ".yaml"; }

    // Profiles stored straight into the database, in this order, each with
    // a file; the list cell has read them when this returns.
    void seed(const QList<Profile> &seeded)
    {
        // The index doubles as the stored position, so the list comes back in the order given;
        // several tests rely on `front()` or `at(0)`. Custom profiles get no file.
        for (qsizetype i = 0; i < seeded.size(); ++i) {
            awaitTask(db().profiles.put(toCompanion(seeded.at(i), i)));
            if (seeded.at(i).type != ProfileType::custom)
                put(profileFile(seeded.at(i).id), kValidConfig);
        }
        // The list cell follows the database with a delay, hence the wait. It compares the size of
        // the whole list with that of `seeded`, so the list has to be empty before the call.
        ASSERT_TRUE(spinUntil([&] { return profiles().size() == seeded.size(); }));
    }

    // Gives a chosen id, the label `sub <id>` and no update date. A profile without a date counts
    // as due for the automatic update, so tests that need a fresh or an old one set
    // `lastUpdateDate` themselves.
    static Profile subscription(qint64 id, const QString &url)
    {
        Profile p = Profile::normal(QStringLiteral("sub %1").arg(id), url);
        p.id = id;
        return p;
    }

    // The text the core gives for `content` as a configuration.
    QString coreVerdict(const QByteArray &content)
    {
        // Asks the same core the action uses, so tests can expect its exact words without copying
        // them here. An empty answer means the content was accepted. The file is removed before
        // returning because `tempLeftovers` would otherwise report it.
        const QString path = temp + QStringLiteral("/verdict.yaml");
        put(path, content);
        const QString verdict = awaitTask(core->validateConfig(path));
        QFile::remove(path);
        return verdict;
    }

    // Hidden files are listed too, so a temporary file with a leading dot does not slip through.
    // Directories are not listed.
    [[nodiscard]] QStringList tempLeftovers() const
    {
        return QDir(temp).entryList(QDir::Files | QDir::Hidden);
    }

    // The text of the dialog of a failed add; empty when none was shown.
    [[nodiscard]] QString shownFailure() const
    {
        // Gives the latest message. The list is not cleared between calls, so after a failure
        // followed by a success the old text is still returned; a test that expects no dialog
        // checks that `messages()` is empty.
        return dialogs->messages().isEmpty() ? QString() : dialogs->messages().back().text;
    }

    // Static because `SetUpTestSuite` fills it before any test object exists.
    inline static CoreController *core = nullptr;
    std::shared_ptr<AgeKeyDialogs> dialogs = std::make_shared<AgeKeyDialogs>();
    std::shared_ptr<PreparedPicker> pickerService = std::make_shared<PreparedPicker>();
    // The fakes never read their container; they are given this one.
    cells::ProviderContainer unused;
    // Members are initialised in the order of their declaration, so `unused` has to stay above the
    // two recorders that are built from it.
    std::shared_ptr<RecordingSetupAction> setup = std::make_shared<RecordingSetupAction>(unused);
    std::shared_ptr<RecordingClashProvidersAction> providers = std::make_shared<RecordingClashProvidersAction>(unused);
    TestHttpServer server;
    QString home;
    QString temp;

private:
    std::shared_ptr<Dialogs> _previousDialogs;
    std::unique_ptr<Heard<cells::Provider<Config>>> _settingsKept;
    std::unique_ptr<Heard<cells::NotifierProvider<UpdatingKeys>>> _keysKept;
};

// Follows one add from link to stored file: credentials leave the address and become a header, the
// reply's headers give the label and the traffic figures, the body is unpacked and checked, and
// the profile becomes current because there was none before.
TEST_F(ProfilesActionTest, ASubscriptionIsDownloadedWithItsCredentialsAsBasicAuthAndNamedByTheServer)
{
    server.setHandler([](const ReceivedRequest &) {
        TestReply reply;
        // The extended form of the file name is percent-encoded, so `My%20Sub.yaml` has to become
        // `My Sub.yaml`. The traffic header below it mixes whole, fractional and unreadable
        // numbers on purpose: 2.7 is cut to 2 and `abc` becomes 0, without losing the other
        // fields.
        reply.headers = {{"content-disposition", "attachment; filename*=UTF-8''My%20Sub.yaml"},
                         {"subscription-userinfo", "upload=1; download=2.7; total=10; expire=abc"}};
        // The body is compressed although none of the headers set here announces it. The stored
        // file must still equal the plain configuration.
        reply.body = gzipOf(kValidConfig);
        return reply;
    });
    QString url = server.url(QStringLiteral("/sub"));
    // The password is written `p%40ss` because a bare `@` would end the credentials early. It has
    // to be decoded before it is encoded again: `u:p@ss` in Base64 is `dTpwQHNz`, the value
    // expected below.
    url.replace(QStringLiteral("http://"), QStringLiteral("http://u:p%40ss@"));

    awaitTask(action().addProfileFromLink(url));

    ASSERT_EQ(server.requests().size(), 1);
    const ReceivedRequest &request = server.requests().front();
    EXPECT_EQ(request.header("authorization"), "Basic dTpwQHNz");
    EXPECT_EQ(request.target, "/sub");
    // Credentials left in the address would show up in the host header as text before an `@`.
    EXPECT_FALSE(request.header("host").contains('@'));
    ASSERT_EQ(profiles().size(), 1) << shownFailure().toStdString();
    const Profile added = profiles().front();
    EXPECT_EQ(added.type, ProfileType::url);
    EXPECT_EQ(added.label, "My Sub.yaml");
    ASSERT_TRUE(added.subscriptionInfo);
    EXPECT_EQ(added.subscriptionInfo->upload, 1);
    EXPECT_EQ(added.subscriptionInfo->download, 2);
    EXPECT_EQ(added.subscriptionInfo->total, 10);
    EXPECT_EQ(added.subscriptionInfo->expire, 0);
    EXPECT_TRUE(added.lastUpdateDate);
    EXPECT_EQ(contentOf(profileFile(added.id)), kValidConfig);
    EXPECT_EQ(currentId(), added.id) << "the first profile becomes current";
    EXPECT_EQ(cells().read(currentPageLabelProvider), PageLabel::profiles);
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();

    // A second profile leaves the current one alone.
    const qint64 second = action().addCustomProfile(QStringLiteral("Mine"));
    // The new profile is in the list as soon as the call returns, with no wait in between.
    EXPECT_EQ(profiles().size(), 2);
    EXPECT_EQ(currentId(), added.id);
    EXPECT_NE(second, added.id);
}

// An updated profile reaches the running proxy by one of two ways. The current one asks for a
// debounced apply of the whole setup; another one is announced to the provider action under its
// label, for profiles that refer to it. The test runs both and checks that neither triggers the
// other.
TEST_F(ProfilesActionTest, AnUpdateAppliesTheCurrentProfileOrItsUsersAndKeepsTheUsersLabel)
{
    server.setHandler([](const ReceivedRequest &) {
        TestReply reply;
        reply.headers = {{"content-disposition", "attachment; filename=server.yaml"}};
        reply.body = kValidConfig;
        return reply;
    });
    seed({subscription(11, server.url(QStringLiteral("/a"))), subscription(12, server.url(QStringLiteral("/b")))});
    cells().notifier(currentProfileIdProvider).setValue(11);

    awaitTask(action().updateProfile(profiles().at(0)));
    EXPECT_EQ(setup->debouncedApplies, 1);
    EXPECT_TRUE(providers->applies.isEmpty());

    // A label of blanks counts as no label, so the server's file name takes its place. Profile 11
    // got the same header but keeps `sub 11`, because it had a label.
    awaitTask(action().updateProfile(getProfile(profiles(), 12)->copyWith([](Profile &p) { p.label = " "; })));
    EXPECT_EQ(setup->debouncedApplies, 1);
    ASSERT_EQ(providers->applies.size(), 1);
    // The reference carries the new label `server.yaml`, not the blank one passed in, so the apply
    // happens after the name has been settled.
    EXPECT_EQ(providers->applies.front(), (ReferencedApply{ProviderKind::proxy, {QStringLiteral("server.yaml")}, true}));
    EXPECT_EQ(getProfile(profiles(), 11)->label, "sub 11") << "a label the user gave stays";
    EXPECT_EQ(getProfile(profiles(), 12)->label, "server.yaml");
}

// An update has to check the download before it replaces anything. The file, the date, the marker
// and the temporary folder are compared afterwards, since each could be left half changed by a
// failure at a different step.
TEST_F(ProfilesActionTest, ARefusedUpdateKeepsTheFileAndTheDateShowsTheCoresTextAndLeavesNoMarker)
{
    const QByteArray invalid = "proxies: not-a-list\nrules: [MATCH,Nowhere]\n";
    server.setHandler([&](const ReceivedRequest &) { return TestReply{.body = invalid}; });
    Profile stored = subscription(21, server.url(QStringLiteral("/bad")));
    // A fixed date in the past: had the refused update stamped the profile, the new date would
    // differ from this one.
    stored.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    seed({stored});
    const QString verdict = coreVerdict(invalid);
    ASSERT_FALSE(verdict.isEmpty());

    // With `showLoading` the profile's key is put among the updating keys while the update runs. A
    // marker that survived the failure would leave the profile looking busy.
    const UpdateProfileOptions marked{.showLoading = true};
    QString failure;
    try {
        awaitTask(action().updateProfile(profiles().front(), marked));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }

    EXPECT_EQ(failure, QStringLiteral("The link did not return a valid profile\n") + verdict);
    EXPECT_EQ(contentOf(profileFile(21)), kValidConfig);
    EXPECT_EQ(profiles().front().lastUpdateDate, stored.lastUpdateDate);
    EXPECT_TRUE(cells().read(updatingKeysProvider).isEmpty());
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();
}

// The inputs after which the YAML reader once crashed or ran out of memory,
// served as a subscription's update: the update fails with the core's
// reason, and the stored file stays as it was, byte for byte.
TEST_F(ProfilesActionTest, AnUpdateWithAnInputThatOnceEndedTheProgramKeepsTheFile)
{
    // The handler captures this by reference, so every pass of the loop changes the answer without
    // installing a new handler.
    QByteArray served;
    server.setHandler([&](const ReceivedRequest &) { return TestReply{.body = served}; });
    seed({subscription(31, server.url(QStringLiteral("/outside")))});
    for (const char *name : {"segv-parser-destroy-6B.yaml", "segv-parser-destroy-14B.yaml",
                             "segv-parser-destroy-31B.yaml", "segv-quoted-rule-line-10B.txt",
                             "oom-complex-keys-352B.yaml"}) {
        SCOPED_TRACE(name);
        QFile input(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        served = input.readAll();
        QString failure;
        try {
            awaitTask(action().updateProfile(profiles().front()));
        } catch (const std::exception &e) {
            // If the update went through without an error, `failure` stays empty and the
            // comparison below fails, so no separate check for a missing exception is needed.
            failure = QString::fromUtf8(e.what());
        }
        const QString verdict = coreVerdict(served);
        ASSERT_FALSE(verdict.isEmpty());
        // Compares the end of the text alone: the line above the core's words is left open here,
        // while the core's reason has to be there in full, on lines of its own.
        EXPECT_TRUE(failure.endsWith(u'\n' + verdict)) << failure.toStdString();
        EXPECT_EQ(contentOf(profileFile(31)), kValidConfig);
        EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();
    }
}

// Shapes of published configurations that the core takes as they are.
const QByteArray kPlaceholderProvider = "mixed-port: 7890\n"
                                        "proxy-providers:\n"
                                        "  airport:\n"
                                        "    type: http\n"
                                        "    url: \"paste your subscription link here\"\n"
                                        "    path: ./providers/airport.yaml\n"
                                        "    interval: 86400\n"
                                        "proxies:\n"
                                        "  - {name: home, type: socks5, server: 127.0.0.1, port: 1080}\n"
                                        "proxy-groups:\n"
                                        "  - {name: Choice, type: select, use: [airport], proxies: [home, DIRECT]}\n"
                                        "  - {name: Auto, type: url-test, use: [airport], proxies: [home]}\n"
                                        "rules:\n"
                                        "  - DOMAIN-SUFFIX,example.com,Auto\n"
                                        "  - MATCH,Choice\n";
// Two of the three entries carry a message in their name and cannot be connected to. They have to
// stay, because the group lists them: with the entries gone, the group would name members that do
// not exist, which is what makes `kRefusedConfiguration` below fail.
const QByteArray kInformationNodes =
    "proxies:\n"
    "  - {name: 'Traffic left: 12 GB', type: ss, server: 127.0.0.1, port: 0, cipher: aes-128-gcm, password: i}\n"
    "  - {name: 'Expires: 2030-01-01', type: ss, server: 127.0.0.1, port: 0, cipher: aes-128-gcm, password: i}\n"
    "  - {name: node, type: ss, server: 1.2.3.4, port: 8388, cipher: aes-128-gcm, password: p}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [node, 'Traffic left: 12 GB', 'Expires: 2030-01-01']}\n"
    "rules:\n"
    "  - GEOIP,CN,DIRECT\n"
    "  - MATCH,Proxy\n";
// Usable proxies, but a group member that does not exist: the core refuses
// it, and reading its proxies out of it would drop the groups and rules.
const QByteArray kRefusedConfiguration = "proxies:\n"
                                         "  - {name: node, type: socks5, server: 1.2.3.4, port: 1080}\n"
                                         "proxy-groups:\n"
                                         "  - {name: Proxy, type: select, proxies: [node, Missing]}\n"
                                         "rules:\n"
                                         "  - MATCH,Proxy\n";

// A subscription the core accepts is stored byte for byte, with its groups, rules and odd entries.
// Conversion is for bodies that hold share links, and its result is a document of proxies alone.
TEST_F(ProfilesActionTest, SubscriptionsAreKeptWholeAndOnlyShareLinksAreConverted)
{
    // The first link has its method and password in Base64, the second has no credentials. The
    // part after `#` becomes the proxy's name, hence `first` and `second` in the expected list.
    const QByteArray links =
        "ss://" + QByteArray("aes-128-gcm:pw").toBase64() + "@1.2.3.4:8388#first\nsocks5://1.2.3.4:1080#second\n";
    // The last case breaks the Base64 text after 20 characters with a line end, as servers that
    // wrap their output do, so the decoder has to skip white space inside it.
    const struct
    {
        const char *label;
        QByteArray served;
        // Empty: stored as served.
        QStringList convertedTo;
    } cases[] = {
        {"a provider whose address is a placeholder", kPlaceholderProvider, {}},
        {"information entries on port 0", kInformationNodes, {}},
        {"share links in Base64, wrapped", links.toBase64().insert(20, "\r\n"), {"first", "second"}},
    };
    QHash<QByteArray, QByteArray> served;
    server.setHandler([&](const ReceivedRequest &request) { return TestReply{.body = served.value(request.target)}; });
    for (const auto &c : cases) {
        // Turns the label into a path of its own, such as `/information-entries-on-port-0`. The
        // path selects the body in the handler and later identifies the added profile by its
        // address, so the labels must differ.
        const QByteArray target = "/" + QByteArray(c.label).replace(' ', '-');
        served.insert(target, c.served);
        const QString url = server.url(QString::fromLatin1(target));

        awaitTask(action().addProfileFromLink(url));

        const auto added = std::find_if(profiles().cbegin(), profiles().cend(),
                                        [&](const Profile &p) { return p.url == url; });
        ASSERT_NE(added, profiles().cend()) << c.label << ": " << shownFailure().toStdString();
        const QByteArray stored = contentOf(profileFile(added->id));
        if (c.convertedTo.isEmpty()) {
            EXPECT_EQ(stored, c.served) << c.label;
        } else {
            const Json document = loadPlainYamlUtf8(stored);
            // More than one key here would mean that groups or rules had been made up for links
            // that carry none.
            EXPECT_TRUE(document.size() == 1 && document.contains("proxies")) << c.label << ": " << stored.toStdString();
            EXPECT_EQ(proxyNamesIn(stored), c.convertedTo) << c.label;
        }
    }
    EXPECT_TRUE(dialogs->messages().isEmpty()) << shownFailure().toStdString();
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();
}

// The same refused body goes through the three ways in: an add, which shows a dialog, an update,
// which throws to its caller, and the automatic update, which has nobody to tell and writes to the
// log. None of them may store anything.
TEST_F(ProfilesActionTest, ARefusedConfigurationIsNotStoredAndTheCoresReasonIsShownAndLogged)
{
    const QString verdict = coreVerdict(kRefusedConfiguration);
    ASSERT_TRUE(verdict.contains(QStringLiteral("Missing"))) << verdict.toStdString();
    server.setHandler([](const ReceivedRequest &) { return TestReply{.body = kRefusedConfiguration}; });
    const auto logged = [](const coretest::LevelLog &log, const QString &text) {
        return std::any_of(log.lines().cbegin(), log.lines().cend(), [&](const QString &line) { return line.contains(text); });
    };

    // Adding: no profile, no file, the reason in the dialog and the log.
    ASSERT_FALSE(verdict.contains(QStringLiteral("line "))) << verdict.toStdString();
    {
        // A log for this block alone. The automatic update below opens its own, so its check
        // cannot be met by a line the add has written.
        coretest::LevelLog log;
        awaitTask(action().addProfileFromLink(server.url(QStringLiteral("/add"))));
        EXPECT_TRUE(profiles().isEmpty());
        EXPECT_EQ(shownFailure(), QStringLiteral("The link did not return a valid profile\n") + verdict);
        EXPECT_TRUE(logged(log, verdict)) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(QDir(home + QStringLiteral("/profiles")).entryList(QDir::Files).isEmpty());
    }

    // Updating: the old file stays byte for byte, its date too.
    Profile stored = subscription(91, server.url(QStringLiteral("/update")));
    stored.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    seed({stored});
    EXPECT_EQ(userFacingText(action().updateProfile(profiles().front())),
              QStringLiteral("The link did not return a valid profile\n") + verdict);
    EXPECT_EQ(contentOf(profileFile(91)), kValidConfig);
    EXPECT_EQ(profiles().front().lastUpdateDate, stored.lastUpdateDate);

    // The automatic update logs the reason and changes nothing either.
    {
        coretest::LevelLog log;
        // Returns normally although its one download is refused; a failing profile must not end
        // the walk for the others.
        awaitTask(action().autoUpdateProfiles());
        // One request each for the add, the update and the automatic update. The third one also
        // shows that the refused update left the profile due, as its old date was not renewed.
        EXPECT_EQ(server.requests().size(), 3);
        EXPECT_TRUE(logged(log, verdict)) << log.lines().join(u'\n').toStdString();
    }
    EXPECT_EQ(contentOf(profileFile(91)), kValidConfig);
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();
}

// Encrypts the baseline with the real `age` tools, then serves it to an update without a key, an
// add whose question is dismissed and an add that gets the key. The test is skipped where the
// tools are not installed.
TEST_F(ProfilesActionTest, AnEncryptedSubscriptionNeedsAKeyWhichOnlyTheInteractiveAddAsksFor)
{
    const QString ageKeygen = QStandardPaths::findExecutable(QStringLiteral("age-keygen"));
    const QString age = QStandardPaths::findExecutable(QStringLiteral("age"));
    if (age.isEmpty() || ageKeygen.isEmpty())
        GTEST_SKIP() << "skipped: age is missing";
    const QString keyFile = dir.filePath(QStringLiteral("key.txt"));
    runTool(ageKeygen, {QStringLiteral("-o"), keyFile});
    const QString keyText = QString::fromUtf8(contentOf(keyFile));
    // The key file ends with a line break, so splitting at line breaks gives an empty last field.
    // Counting from the end, field -2 is the last real line, which holds the secret key below the
    // comment lines.
    const QString secret = keyText.section(u'\n', -2, -2).trimmed();
    const QString recipient = QString::fromUtf8(runTool(ageKeygen, {QStringLiteral("-y"), keyFile})).trimmed();
    const QString plain = dir.filePath(QStringLiteral("plain.yaml"));
    put(plain, kValidConfig);
    // The `-a` option gives the armored text form, which begins with the header line checked next;
    // the binary form would not.
    const QByteArray encrypted = runTool(age, {QStringLiteral("-a"), QStringLiteral("-r"), recipient, plain});
    ASSERT_TRUE(encrypted.startsWith("-----BEGIN AGE ENCRYPTED FILE-----"));
    server.setHandler([&](const ReceivedRequest &) { return TestReply{.body = encrypted}; });
    const QString url = server.url(QStringLiteral("/age"));

    // Without a key, the update fails and leaves no marker.
    seed({subscription(31, url)});
    const UpdateProfileOptions marked{.showLoading = true};
    EXPECT_EQ(userFacingText(action().updateProfile(profiles().front(), marked)), kAgeRequired);
    EXPECT_TRUE(cells().read(updatingKeysProvider).isEmpty());
    EXPECT_EQ(dialogs->ageKeyQuestions, 0) << "an update never asks";

    // Adding asks once; a dismissed question shows the first failure.
    awaitTask(action().addProfileFromLink(url));
    EXPECT_EQ(dialogs->ageKeyQuestions, 1);
    EXPECT_EQ(shownFailure(), kAgeRequired);
    // Still the seeded profile alone: the dismissed add stored nothing.
    EXPECT_EQ(profiles().size(), 1);

    // With the key, the decrypted configuration is stored with the key.
    dialogs->ageKeyAnswers = {QStringLiteral("  ") + secret + QStringLiteral("\n")};
    awaitTask(action().addProfileFromLink(url));
    EXPECT_EQ(dialogs->ageKeyQuestions, 2);
    ASSERT_EQ(profiles().size(), 2) << shownFailure().toStdString();
    const Profile added = *std::find_if(profiles().cbegin(), profiles().cend(),
                                        [](const Profile &p) { return p.id != 31; });
    // The answer was given with spaces in front and a line break behind, as pasted text often has.
    // The stored key has to be the trimmed one, since later updates decrypt with it.
    EXPECT_EQ(added.ageSecretKey, secret);
    EXPECT_EQ(contentOf(profileFile(added.id)), kValidConfig);
}

// Five entries go in and four proxies come out in a single profile. A web address that cannot be
// fetched costs its own entry and a notice, while the share links around it are still stored.
TEST_F(ProfilesActionTest, ShareLinksBecomeOneFileProfileWithNamesUniqueAndFreeOfBuiltIns)
{
    // The core keeps no proxy named like a built-in policy, so the first
    // link's name carries a space that the naming trims. The address is not
    // served: its entry fails on its own.
    const QStringList input{QStringLiteral("socks5://1.2.3.4:1080#DIRECT%20"),
                            TestHttpServer::closedUrl(QStringLiteral("/gone")),
                            QStringLiteral("socks5://1.2.3.4:1081#a"), QStringLiteral("socks5://1.2.3.4:1082#a"),
                            QStringLiteral("socks5://1.2.3.4:1083#%20")};

    awaitTask(action().addProfilesFromLinks(input));

    ASSERT_EQ(profiles().size(), 1);
    const Profile added = profiles().front();
    EXPECT_EQ(added.type, ProfileType::file);
    EXPECT_TRUE(added.url.isEmpty());
    // The label takes the first proxy's final name and the total, so 1 + 3 others reads as
    // `DIRECT-01 and others (4 proxies)`.
    EXPECT_EQ(added.label, "DIRECT-01 and others (4 proxies)");
    // Naming in steps: `DIRECT ` is trimmed to a built-in name and gets `-01`; the first `a` stays
    // and the second becomes `a-01`; a name of one space is empty once trimmed, so the server
    // address stands in for it.
    EXPECT_EQ(proxyNamesIn(contentOf(profileFile(added.id))),
              (QStringList{"DIRECT-01", "a", "a-01", "1.2.3.4"}));
    ASSERT_EQ(dialogs->notices().size(), 1);
    EXPECT_TRUE(dialogs->notices().front().text.startsWith(input[1] + QStringLiteral(": ")))
        << dialogs->notices().front().text.toStdString();
}

// The adding commands close the screens above the root (the root's
// function) before the profiles page is selected.
TEST_F(ProfilesActionTest, AddingFromLinksClosesTheScreensAboveTheRootBeforeSelectingTheProfilesPage)
{
    QList<PageLabel> pageWhenClosed;
    // Reads the page at the moment of closing. If the page were selected first, the list would
    // hold `profiles` instead of `dashboard`. The function refers to a local variable, so it has
    // to be taken out again before the test ends.
    setCloseScreensAboveRoot([&] { pageWhenClosed.append(cells().read(currentPageLabelProvider)); });
    // A link without a port yields no proxy, so both commands fail. The page is changed all the
    // same, as it is selected without waiting for a result.
    const QString link = QStringLiteral("socks5://no-port");
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many);
        // Back to the dashboard for each pass; otherwise the second one would start on the page it
        // is meant to switch to and prove nothing.
        cells().notifier(currentPageLabelProvider).setValue(PageLabel::dashboard);
        if (many)
            awaitTask(action().addProfilesFromLinks({link}));
        else
            awaitTask(action().addProfileFromLink(link));
        EXPECT_EQ(cells().read(currentPageLabelProvider), PageLabel::profiles);
    }
    setCloseScreensAboveRoot({});
    EXPECT_EQ(pageWhenClosed, (QList<PageLabel>{PageLabel::dashboard, PageLabel::dashboard}));
}

// Share links given together are taken or refused together: one that yields no proxy keeps the
// readable ones from being stored as well. That differs from a web address that fails, which costs
// its own entry.
TEST_F(ProfilesActionTest, ShareLinksWithoutProxiesNameTheLinkThatGaveNone)
{
    const QString empty = QStringLiteral("socks5://no-port");
    awaitTask(action().addProfileFromLink(empty));
    // For a single link the general text is enough. The version that names a link is used when
    // several were given and the user has to find the one at fault.
    EXPECT_EQ(shownFailure(), "No proxy could be read from the links");

    awaitTask(action().addProfilesFromLinks(
        {QStringLiteral("socks5://1.2.3.4:1080#x"), empty, QStringLiteral("socks5://1.2.3.4:1081#y")}));
    ASSERT_EQ(dialogs->notices().size(), 1);
    // Two links appear in the text. The first names the entry the notice is about, and the group
    // of share links goes by its first link; the second, after the reason, is the one that could
    // not be read.
    EXPECT_EQ(dialogs->notices().front().text,
              QStringLiteral("socks5://1.2.3.4:1080#x: No proxy could be read from ") + empty);
    EXPECT_TRUE(profiles().isEmpty());

    // One proxy: the label is its name.
    awaitTask(action().addProfileFromLink(QStringLiteral("socks5://1.2.3.4:1080#x")));
    ASSERT_EQ(profiles().size(), 1) << shownFailure().toStdString();
    EXPECT_EQ(profiles().front().label, "x");
}

// These addresses have a scheme, but neither that of a web address nor that of a proxy link, so
// they are turned down by their form and `file:` cannot be used to read a local file.
TEST_F(ProfilesActionTest, OnlyWebAddressesAreAddedAsSubscriptions)
{
    for (const QString &link : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://example.com/sub"),
                                QStringLiteral("javascript:alert(1)")}) {
        awaitTask(action().addProfileFromLink(link));
        EXPECT_EQ(shownFailure(), "Not a subscription link or a proxy share link") << link.toStdString();
    }
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// The picked file passes the same check by the core as a download and is copied under the new id;
// the label is the file's name.
TEST_F(ProfilesActionTest, AFilePickedIsCheckedAndStoredAsAFileProfile)
{
    const QString picked = dir.filePath(QStringLiteral("picked.yaml"));
    put(picked, kValidConfig);
    pickerService->file = PickedFile{QStringLiteral("picked.yaml"), picked};

    awaitTask(action().addProfileFormFile());

    ASSERT_EQ(profiles().size(), 1) << shownFailure().toStdString();
    EXPECT_EQ(profiles().front().type, ProfileType::file);
    EXPECT_EQ(profiles().front().label, "picked.yaml");
    EXPECT_EQ(contentOf(profileFile(profiles().front().id)), kValidConfig);

    // Nothing picked: nothing happens.
    pickerService->file.reset();
    // An empty pick is the user closing the chooser. It is no failure, so neither a profile nor a
    // dialog may result from it.
    awaitTask(action().addProfileFormFile());
    EXPECT_EQ(profiles().size(), 1);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// What a new user meets: a link whose server answers with its sign-in page,
// and a file broken at line 5. Each is told in the user's terms with the
// core's words below, in a notice with one button titled "Add profile".
TEST_F(ProfilesActionTest, AWebPageBehindALinkAndABrokenFileAreToldInTheUsersTerms)
{
    // The page is served with status 200, so the download itself succeeds and the core has to
    // refuse the content. The refusal is then worded as a web page rather than as an invalid
    // profile.
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>Sign in</body></html>\n";
    server.setHandler([&](const ReceivedRequest &) {
        return TestReply{200, {{"Content-Type", "text/html; charset=utf-8"}}, page};
    });
    awaitTask(action().addProfileFromLink(server.url(QStringLiteral("/login"))));
    EXPECT_TRUE(profiles().isEmpty());
    ASSERT_EQ(dialogs->messages().size(), 1);
    const MessageDialog web = dialogs->messages().back();
    // Exactly two lines: the explanation for the user, then the core's text unchanged.
    const QStringList webLines = web.text.split(u'\n');
    ASSERT_EQ(webLines.size(), 2) << web.text.toStdString();
    EXPECT_EQ(webLines[0], QStringLiteral("The link returned a web page, not a profile"));
    EXPECT_EQ(webLines[1], coreVerdict(page)) << "the core's own words follow";
    EXPECT_EQ(web.title, QStringLiteral("Add profile"));
    EXPECT_FALSE(web.cancelable) << "a notice asks nothing";

    // The flow left open on line 4 is found unclosed on line 5.
    const QByteArray broken = "proxy-groups:\n"
                              "  - name: Choice\n"
                              "    type: select\n"
                              "    proxies: [DIRECT\n"
                              "rules:\n"
                              "  - MATCH,Choice\n";
    const QString verdict = coreVerdict(broken);
    ASSERT_TRUE(verdict.contains(QStringLiteral("line 5"))) << verdict.toStdString();
    const QString picked = dir.filePath(QStringLiteral("broken.yaml"));
    put(picked, broken);
    pickerService->file = PickedFile{QStringLiteral("broken.yaml"), picked};
    awaitTask(action().addProfileFormFile());
    EXPECT_TRUE(profiles().isEmpty());
    ASSERT_EQ(dialogs->messages().size(), 2);
    const MessageDialog file = dialogs->messages().back();
    EXPECT_EQ(file.text, QStringLiteral("The file is not a valid profile, at line 5\n") + verdict);
    EXPECT_EQ(file.title, QStringLiteral("Add profile"));
    EXPECT_FALSE(file.cancelable);
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();
}

// Deletes in an order that covers the three cases: the current profile with others left, a profile
// that is not current, and the last one. Stopping the proxy belongs to the last case alone.
TEST_F(ProfilesActionTest, DeletingMovesTheCurrentProfileOnAndStopsTheProxyWhenNoneIsLeft)
{
    seed({subscription(41, QStringLiteral("https://a.example/1")), subscription(42, QStringLiteral("https://a.example/2")),
          subscription(43, QStringLiteral("https://a.example/3"))});
    cells().notifier(currentProfileIdProvider).setValue(42);
    const QString coreState = home + QStringLiteral("/profiles/providers/42/kept.yaml");
    // Stands for what the core keeps for a profile beside its configuration file. It lies in a
    // folder named after the id, so it would be picked up by nobody once the profile is gone.
    put(coreState, "x");

    awaitTask(action().deleteProfile(42));
    // With 41, 42 and 43 in the list and 42 deleted, the choice falls on 41, the head of the list,
    // and not on 43, the one that followed.
    EXPECT_EQ(currentId(), 41) << "the first remaining profile";
    EXPECT_FALSE(QFileInfo::exists(profileFile(42)));
    EXPECT_FALSE(QFileInfo::exists(coreState)) << "the core forgot the profile";

    awaitTask(action().deleteProfile(43));
    EXPECT_EQ(currentId(), 41) << "deleting another profile keeps the current one";
    EXPECT_TRUE(setup->runRequests.isEmpty());

    awaitTask(action().deleteProfile(41));
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_EQ(currentId(), std::nullopt);
    // A single request in total, so the two earlier deletions did not stop the proxy for a moment
    // in between.
    EXPECT_EQ(setup->runRequests, QList<bool>{false});
    EXPECT_FALSE(QFileInfo::exists(profileFile(41)));
}

// Seven profiles, of which two are due. Each of the others misses one condition: automatic update
// switched off, updated just now, marked as busy, or without a link to download from.
TEST_F(ProfilesActionTest, TheAutomaticUpdateTakesOnlyDueSubscriptionsThatNobodyIsUpdating)
{
    server.setHandler([](const ReceivedRequest &) { return TestReply{.body = kValidConfig}; });
    const auto at = [&](const char *path) { return server.url(QString::fromLatin1(path)); };
    Profile never = subscription(51, at("/never"));
    Profile off = subscription(52, at("/off"));
    off.autoUpdate = false;
    Profile fresh = subscription(53, at("/fresh"));
    fresh.lastUpdateDate = QDateTime::currentDateTime();
    Profile stale = subscription(54, at("/stale"));
    stale.lastUpdateDate = QDateTime::currentDateTime().addDays(-2);
    // Has no update date and would be due; the marker set below is the one thing that keeps it
    // out.
    Profile busy = subscription(55, at("/busy"));
    Profile file = Profile::normal(QStringLiteral("file"));
    file.id = 56;
    Profile custom = Profile::custom(QStringLiteral("custom"));
    custom.id = 57;
    seed({never, off, fresh, stale, busy, file, custom});
    // Plays another update in progress. The token belongs to this start and is needed to stop it
    // again.
    const qint64 token = cells().notifier(updatingKeysProvider).start(busy.updatingKey());

    awaitTask(action().autoUpdateProfiles());

    QStringList asked;
    for (const ReceivedRequest &request : server.requests())
        asked.append(QString::fromLatin1(request.target));
    // The requests come in the list's order, as the walk takes one profile after another.
    EXPECT_EQ(asked, (QStringList{"/never", "/stale"}));
    EXPECT_TRUE(getProfile(profiles(), 51)->lastUpdateDate);
    EXPECT_EQ(cells().read(updatingKeysProvider), QSet<QString>{busy.updatingKey()});
    // Removed before the next step, which expects exactly one marker at a time and would count
    // this one too.
    cells().notifier(updatingKeysProvider).stop(busy.updatingKey(), token);

    // Updating all takes every subscription, each marked while it runs.
    server.setHandler([&](const ReceivedRequest &) {
        // Checked while a request is being answered: one marker means that the updates run one
        // after another and that each takes its marker away before the next begins.
        EXPECT_EQ(cells().read(updatingKeysProvider).size(), 1);
        return TestReply{.body = kValidConfig};
    });
    awaitTask(action().updateProfiles());
    // Two requests from the automatic walk plus five for 51 to 55. Updating all is the user's own
    // command, so it includes the profile that is switched off and the fresh one; the file and the
    // custom profile have no link.
    EXPECT_EQ(server.requests().size(), 2 + 5);
    EXPECT_TRUE(cells().read(updatingKeysProvider).isEmpty());
}

// The walk must read each profile again when its turn comes. Working from a list copied at the
// start, it would store profile 82 with its old label and undo the edit made in the meantime.
TEST_F(ProfilesActionTest, TheAutomaticUpdateKeepsAnEditMadeWhileItWalksTheList)
{
    server.setHandler([](const ReceivedRequest &request) {
        return TestReply{.body = kValidConfig, .hold = request.target == "/first"};
    });
    seed({subscription(81, server.url(QStringLiteral("/first"))), subscription(82, server.url(QStringLiteral("/second")))});

    QCoro::Task<> walk = action().autoUpdateProfiles();
    // Once the first request has arrived and is being held, the walk is known to stand between the
    // two profiles, so the edit below falls in the middle of it on every run.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    cells().notifier(profilesProvider).put(
        getProfile(profiles(), 82)->copyWith([](Profile &p) { p.label = QStringLiteral("edited"); }));
    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = kValidConfig}));
    awaitTask(std::move(walk));

    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(getProfile(profiles(), 82)->label, "edited");
    EXPECT_TRUE(getProfile(profiles(), 82)->lastUpdateDate);
}

// One update per profile at a time: the later caller waits for the running
// one and does not store its profile before that one has ended, so the two
// never download at once and the earlier never overwrites the later.
TEST_F(ProfilesActionTest, AUserUpdateOfAProfileUnderTheAutomaticUpdateWaitsForItThenRuns)
{
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    seed({subscription(91, server.url(QStringLiteral("/sub")))});

    QCoro::Task<> walk = action().autoUpdateProfiles();
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    const Profile edited = getProfile(profiles(), 91)->copyWith([](Profile &p) { p.label = QStringLiteral("mine"); });
    const UpdateProfileOptions marked{.showLoading = true};
    // A QCoro task starts at once and runs to its first wait. The two checks below therefore see
    // the update already marked and queued behind the walk, with nothing stored yet.
    QCoro::Task<> user = action().updateProfile(edited, marked);
    EXPECT_EQ(getProfile(profiles(), 91)->label, "sub 91") << "stored only once the running update has ended";
    EXPECT_EQ(cells().read(updatingKeysProvider), QSet<QString>{edited.updatingKey()}) << "marked while it waits";

    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = kValidConfig}));
    awaitTask(std::move(walk));
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2; }));
    // The second request has arrived but has no answer yet, so the label was stored when the
    // update got its turn, before its download ended.
    EXPECT_EQ(getProfile(profiles(), 91)->label, "mine");
    ASSERT_TRUE(server.answerHeld(1, TestReply{.body = kValidConfig}));
    awaitTask(std::move(user));

    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(getProfile(profiles(), 91)->label, "mine") << "the later update is the one that stays";
    EXPECT_TRUE(getProfile(profiles(), 91)->lastUpdateDate);
    EXPECT_TRUE(cells().read(updatingKeysProvider).isEmpty());
}

// An update without `showLoading` sets no marker, so the automatic one cannot see it among the
// updating keys and skip it. It waits for its turn instead and then checks again whether the
// profile is due.
TEST_F(ProfilesActionTest, TheAutomaticUpdateWaitsForAnUnmarkedUpdateAndSkipsWhatItLeftFresh)
{
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    seed({subscription(92, server.url(QStringLiteral("/sub")))});

    QCoro::Task<> user = action().updateProfile(*getProfile(profiles(), 92));
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    QCoro::Task<> walk = action().autoUpdateProfiles();
    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = kValidConfig}));
    awaitTask(std::move(user));
    awaitTask(std::move(walk));

    EXPECT_EQ(server.requests().size(), 1) << "the profile was no longer due once the user's update had ended";
    EXPECT_TRUE(getProfile(profiles(), 92)->lastUpdateDate);

    // A failed update frees the line for the next one.
    server.setHandler([](const ReceivedRequest &) { return TestReply{.status = 500}; });
    // A status of 500 makes the update throw. Had the failed update kept its place in the line,
    // the next one would wait for it without end.
    EXPECT_ANY_THROW(awaitTask(action().updateProfile(*getProfile(profiles(), 92))));
    server.setHandler([](const ReceivedRequest &) { return TestReply{.body = kValidConfig}; });
    awaitTask(action().updateProfile(*getProfile(profiles(), 92)));
    // One held download, one failed and one good: the automatic update added none, and the failed
    // one was not tried again.
    EXPECT_EQ(server.requests().size(), 3);
}

// The update finds its profile gone when the download arrives. It must then end quietly, since
// storing the result would bring back both the list entry and the file.
TEST_F(ProfilesActionTest, AProfileDeletedWhileItDownloadsIsNotBroughtBack)
{
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    seed({subscription(71, server.url(QStringLiteral("/slow"))), subscription(72, QStringLiteral("https://a.example/2"))});
    // Another profile is current, so the deletion neither moves the selection nor stops the proxy,
    // and a missing provider apply below is due to the update alone.
    cells().notifier(currentProfileIdProvider).setValue(72);

    QCoro::Task<> update = action().updateProfile(profiles().front());
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    // Completes while the download is still held, so a deletion does not wait in line behind a
    // running update.
    awaitTask(action().deleteProfile(71));
    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = kValidConfig}));
    awaitTask(std::move(update));

    EXPECT_EQ(profiles().size(), 1);
    EXPECT_FALSE(getProfile(profiles(), 71));
    EXPECT_FALSE(QFileInfo::exists(profileFile(71)));
    EXPECT_TRUE(providers->applies.isEmpty());
}

// Draws a real code with `qrencode`, lets the action read it and expects the link to be added as
// if it had been typed. The test is skipped where the tool is missing.
TEST_F(ProfilesActionTest, AQrCodeAddsTheLinkItHoldsAndAnImageWithoutOneSaysSo)
{
    const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
    if (qrencode.isEmpty())
        GTEST_SKIP() << "skipped: qrencode is missing";
    const QString image = dir.filePath(QStringLiteral("code.png"));
    runTool(qrencode, {QStringLiteral("-o"), image, QStringLiteral("-s"), QStringLiteral("6"),
                       QStringLiteral("socks5://1.2.3.4:1080#scanned")});
    pickerService->image = image;

    awaitTask(action().addProfileFormQrCode());
    ASSERT_EQ(profiles().size(), 1) << shownFailure().toStdString();
    EXPECT_EQ(profiles().front().label, "scanned");

    const QString blank = dir.filePath(QStringLiteral("blank.png"));
    // Not an image at all. It gives the same notice as a picture without a code, and no profile.
    put(blank, "not an image");
    pickerService->image = blank;
    awaitTask(action().addProfileFormQrCode());
    ASSERT_EQ(dialogs->notices().size(), 1);
    EXPECT_EQ(dialogs->notices().front().text, "Please upload a valid QR code");
    EXPECT_EQ(profiles().size(), 1);
}

// Redundant writes would wake the listeners of the profile list for nothing, and writes without a
// target must not create one. Both commands are tried with and without something to change.
TEST_F(ProfilesActionTest, TheSelectionAndTheStampWriteOnlyWhatChanged)
{
    seed({subscription(61, QStringLiteral("https://a.example/1"))});
    action().updateCurrentSelectedMap(QStringLiteral("Choice"), QStringLiteral("up"));
    EXPECT_TRUE(profiles().front().selectedMap.isEmpty()) << "no current profile";

    cells().notifier(currentProfileIdProvider).setValue(61);
    action().updateCurrentSelectedMap(QStringLiteral("Choice"), QStringLiteral("up"));
    EXPECT_EQ(profiles().front().selectedMap.value(QStringLiteral("Choice")), "up");
    // Attached after the first selection was stored, so the count covers the repeated selection
    // alone. Zero means that setting the same value did not notify.
    Heard<cells::NotifierProvider<Profiles>> heard(cells(), profilesProvider);
    action().updateCurrentSelectedMap(QStringLiteral("Choice"), QStringLiteral("up"));
    EXPECT_EQ(heard.count(), 0);

    action().touchProfile(61);
    EXPECT_TRUE(profiles().front().lastUpdateDate);
    // No profile has this id. The call has to pass without effect and must not add an entry for
    // it.
    action().touchProfile(999);
    EXPECT_EQ(profiles().size(), 1);
}

TEST_F(ProfilesActionTest, ATextIsValidatedThroughAPrivateFileThatGoes)
{
    // An empty text means the configuration is accepted, the same convention as in `coreVerdict`.
    EXPECT_EQ(awaitTask(action().validateConfigWithData(QString::fromUtf8(kValidConfig))), "");
    const QString refused = awaitTask(action().validateConfigWithData(QStringLiteral("rules: [MATCH,Nowhere]\n")));
    EXPECT_FALSE(refused.isEmpty());
    // Covers both calls above: the temporary file has to go after a refusal as well as after an
    // acceptance.
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(", ").toStdString();
}

} // namespace profilesactiontest
