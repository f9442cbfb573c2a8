// Resource and geodata updates: the stand-in core as a real child downloads
// geodata from an HTTP server on 127.0.0.1 and reports through its
// `geoUpdate` events; icon sets and scripts come from the same server; the
// stale-marker sweep runs on the stepped test clock.

#include "app/actions/geo_resource_action.h"
#include "app/actions/resources_action.h"
#include "app/actions/updating_action.h"

#include "app/foundation/base/unique_id.h"
#include "app/core/core_event_manager.h"
#include "app/core/core_handler_provider.h"
#include "app/enum/enum_support.h"
#include "app/models/app_state.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/core_requests.h"
#include "app/models/icon_set.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"
#include "app/actions/clash_providers_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/clash_providers.h"
#include "app/providers/icon_sets.h"
#include "app/providers/scripts.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/resources_test_support.h"
#include "tests/providers/providers_test_support.h"

#include <nlohmann/json.hpp>

namespace resourcesactiontest {

using namespace resourcestest;
using namespace std::chrono_literals;

const QByteArray kIconSet = R"({"icons": [{"name": "a", "url": "https://i.example/a.png"}]})";
// Ends the ASN body so that it passes as an MMDB file; the MMDB body in the update-all test lacks
// it and is refused. The last hex escape stops at the M because M is no hex digit; a letter from A
// to F in that place would be read as part of the escape.
const QByteArray kMaxMindMarker = "\xAB\xCD\xEFMaxMind.com";

// Hands the core's geodata events to the action, as the core manager does.
class GeoEvents : public CoreEventListener
{
public:
    explicit GeoEvents(GeoResourceAction &action)
        : _action(action)
    {
    }
    // Nothing is awaited here, so the reference parameters stay valid for the whole body and the
    // marker has changed by the time the call returns. Because this is a coroutine, an
    // EnumParseError from handleCoreUpdate ends up in the returned task instead of being thrown at
    // the caller.
    QCoro::Task<> onGeoUpdate(const QString &type, bool updating, bool skipped,
                              const std::optional<QString> &error) override
    {
        _action.handleCoreUpdate(type, updating, skipped, error);
        co_return;
    }

private:
    // Not owned. The action comes from the test's cells while the event manager is reached from
    // outside the fixture, so TearDown has to take the listener off before this reference can
    // dangle.
    GeoResourceAction &_action;
};

// Records the rule sets it is asked to store.
class RecordingRuleSets : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;

    QCoro::Task<ClashProvider> putProvider(ClashProvider provider, PutProviderOptions) override
    {
        put.append(provider.label);
        co_return provider;
    }

    QStringList put;
};

// Tests fill `bodies` and the stores, run an action, then look at the notices, the updating
// markers, the recorded rule sets and the requests the server saw. The core is one child process
// for the whole suite, so what it downloaded in one test can still be there in the next; geodata
// bodies that must count as new therefore carry a uniqueId. An awaited geodata request ends before
// the download does, so its outcome has to be waited for with spinUntil.
class ResourcesActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    static void SetUpTestSuite() { SharedCore::start(QStringLiteral("geodata")); }
    static void TearDownTestSuite() { SharedCore::stop(); }

    ResourcesActionTest()
    {
        // Resolves just the two geodata success keys, with the resource name as argument 0:
        // `geoUpdated` with GEOIP gives "GEOIP updated". Other keys fall through to
        // unresolvedMessage, so the expected texts don't depend on a translation.
        installMessageLookup([](const QString &key, const QVariantList &args) {
            if (key == u"geoSkipped")
                return args.value(0).toString() + QStringLiteral(" is already up to date");
            if (key == u"geoUpdated")
                return args.value(0).toString() + QStringLiteral(" updated");
            return unresolvedMessage(key, args);
        });
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // Looks the body up when the request arrives, so a test may add entries after SetUp. The
        // key is the whole request target, and a target without an entry gets a 404, which is how
        // the "broken" script fails.
        server.setHandler([this](const ReceivedRequest &request) {
            const QString target = QString::fromUtf8(request.target);
            if (!bodies.contains(target))
                return TestReply{.status = 404};
            return TestReply{.body = bodies.value(target)};
        });
        cells({coreHandlerProvider.overrideWithValue(&core()), recordingSetup(_setup),
               clashProvidersActionProvider.overrideWith([this](cells::Ref &ref) {
                   // Runs when the provider is first read, and `_ruleSets` is null until then.
                   // SetUp ends with such a read because the tests dereference `_ruleSets`
                   // directly. The cast gives the lambda the base pointer type the provider holds.
                   _ruleSets = std::make_shared<RecordingRuleSets>(ref.container());
                   return std::static_pointer_cast<ClashProvidersAction>(_ruleSets);
               })});
        // The subscriptions are kept for the length of the test. The three stores are then
        // awaited, so that a test's own put lands on a loaded store.
        _kept.push_back(cells().listen(configProvider, [](const auto &) {}));
        _kept.push_back(cells().listen(scriptsProvider, [](const auto &) {}));
        _kept.push_back(cells().listen(clashProvidersProvider, [](const auto &) {}));
        _kept.push_back(cells().listen(updatingKeysProvider, [](const auto &) {}));
        (void)awaitTask(cells().future(iconSetsProvider));
        (void)awaitTask(cells().future(scriptsProvider));
        (void)awaitTask(cells().future(clashProvidersProvider));
        (void)cells().read(clashProvidersActionProvider);
    }
    void TearDown() override
    {
        // Null unless the test called connectGeodata.
        if (_events)
            coreEventManager().removeListener(_events);
    }

    // SharedCore::start returns the core it already holds, so this starts no second process; the
    // name matters just for the call that creates it.
    static CoreController &core() { return SharedCore::start(QStringLiteral("geodata")); }

    GeoResourceAction &geo() { return *cells().read(geoResourceActionProvider); }
    ResourcesAction &resources() { return *cells().read(resourcesActionProvider); }
    // Reads the cell anew at each call, which lets the spinUntil conditions see markers come and
    // go.
    QSet<QString> updating() { return cells().read(updatingKeysProvider); }

    // The core downloads each geodata file from the server; events reach
    // the action.
    void connectGeodata()
    {
        cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        _events = std::make_shared<GeoEvents>(geo());
        // The listener is in place before the core learns the URLs, so no event of a later
        // download can be missed.
        coreEventManager().addListener(_events);
        UpdateParams params;
        for (const GeoResource resource : enumValues<GeoResource>()) {
            const QString path = QStringLiteral("/geo/") + enumName(resource);
            // The key is the lower-case name while the path keeps the enum's spelling: GEOIP gives
            // the key "geoip" and the path /geo/GEOIP. serveGeo builds the same path, and the two
            // must stay in step or the core gets a 404.
            params.geoXUrl.insert(enumName(resource).toLower(), server.url(path));
        }
        // An empty text means that the core took the configuration. A failed ASSERT leaves this
        // helper but not the test that called it.
        ASSERT_EQ(awaitTask(core().updateConfig(params)), QString());
    }
    void serveGeo(GeoResource resource, const QByteArray &body)
    {
        bodies.insert(QStringLiteral("/geo/") + enumName(resource), body);
    }
    // Looks at geodata keys alone. The update-all test leaves the marker of its busy rule set in
    // place, so waiting for an empty set would not end there.
    bool noGeoMarkers()
    {
        for (const GeoResource resource : enumValues<GeoResource>()) {
            if (updating().contains(updatingKey(resource)))
                return false;
        }
        return true;
    }
    qsizetype requestsFor(const QString &target) const
    {
        return std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [&](const ReceivedRequest &r) { return r.target == target.toUtf8(); });
    }
    QStringList noticeTexts() const
    {
        QStringList out;
        for (const auto &notice : notices.notices())
            out.append(notice.text);
        return out;
    }

    TestHttpServer server;
    QHash<QString, QByteArray> bodies;
    std::shared_ptr<RecordingSetup> _setup;
    std::shared_ptr<RecordingRuleSets> _ruleSets;

private:
    std::shared_ptr<GeoEvents> _events;
    std::vector<cells::Subscription> _kept;
};

TEST_F(ResourcesActionTest, AGeodataFileUpdatedAloneIsAnnouncedAndThenReportedUpToDate)
{
    connectGeodata();
    serveGeo(GeoResource::GEOIP, "geoip " + uniqueId().toUtf8());

    awaitTask(geo().updateGeoResource(GeoResource::GEOIP));
    EXPECT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("GEOIP updated")});
    // The marker must be gone before the second request, since the core refuses a file that is
    // still updating. The server then sends the same body again, and that makes the second run
    // report "already up to date".
    EXPECT_TRUE(spinUntil([&] { return noGeoMarkers(); }));

    awaitTask(geo().updateGeoResource(GeoResource::GEOIP));
    EXPECT_TRUE(spinUntil([&] { return notices.notices().size() == 2; }));
    EXPECT_EQ(notices.notices().last().text, QStringLiteral("GEOIP is already up to date"));
    EXPECT_EQ(notices.notices().last().level, MessageLevel::info);
    EXPECT_TRUE(spinUntil([&] { return noGeoMarkers(); }));
}

TEST_F(ResourcesActionTest, ARequestTheCoreRefusesFailsWithItsTextAndLeavesTheRunningUpdateAsItWas)
{
    connectGeodata();
    // The held reply keeps the download open. The request awaited next still completes, because it
    // ends once the core has accepted it; waiting for the server's first request then proves that
    // the download is under way.
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    awaitTask(geo().updateGeoResource(GeoResource::GEOSITE));
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));

    // The core takes one update of a file at a time.
    const UpdateGeoResourceOptions quiet{.announceSuccess = false};
    // Asks for no success notice, unlike the first request. If the refused call replaced the first
    // one's options, the "GEOSITE updated" expected at the end would not appear.
    const std::exception_ptr refused = providertest::failureOf(geo().updateGeoResource(GeoResource::GEOSITE, quiet));
    EXPECT_TRUE(coretest::failureText(refused).contains(QLatin1String("GEOSITE is already updating")))
        << coretest::failureText(refused).toStdString();
    EXPECT_TRUE(updating().contains(QStringLiteral("geo_resource_GEOSITE"))) << "the first request's mark stays";

    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = "site " + uniqueId().toUtf8()}));
    EXPECT_TRUE(spinUntil([&] { return noGeoMarkers(); }));
    EXPECT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("GEOSITE updated")}) << "the first request is announced";
}

TEST_F(ResourcesActionTest, UpdateAllSkipsWhatIsUpdatingAndShowsOnlyGeodataErrors)
{
    connectGeodata();
    // The one geodata file meant to fail. Its error arrives as a notice and is not among the
    // failures updateAll returns, while the broken script takes the opposite way: it is returned
    // and raises no notice.
    serveGeo(GeoResource::MMDB, "not a database");
    serveGeo(GeoResource::ASN, "asn " + uniqueId().toUtf8() + kMaxMindMarker);
    serveGeo(GeoResource::GEOIP, "geoip " + uniqueId().toUtf8());
    serveGeo(GeoResource::GEOSITE, "geosite " + uniqueId().toUtf8());
    bodies.insert(QStringLiteral("/icons.json"), kIconSet);
    bodies.insert(QStringLiteral("/s.js"), "const main = (c) => c;");

    IconSet iconSet{.id = 11, .name = QStringLiteral("icons"), .url = server.url(QStringLiteral("/icons.json"))};
    cells().notifier(iconSetsProvider).put(iconSet);
    cells().notifier(scriptsProvider).put(Script::create(QStringLiteral("s"), server.url(QStringLiteral("/s.js"))));
    cells()
        .notifier(scriptsProvider)
        .put(Script::create(QStringLiteral("broken"), server.url(QStringLiteral("/missing.js"))));
    const ClashProvider busy = ClashProvider::create(QStringLiteral("busy"), server.url(QStringLiteral("/busy.yaml")));
    const ClashProvider idle = ClashProvider::create(QStringLiteral("idle"), server.url(QStringLiteral("/idle.yaml")));
    cells().notifier(clashProvidersProvider).put(busy);
    cells().notifier(clashProvidersProvider).put(idle);
    (void)cells().notifier(updatingKeysProvider).start(busy.updatingKey());

    const QList<UpdatingMessage> failures = awaitTask(resources().updateAll());

    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().label, QStringLiteral("broken"));
    EXPECT_FALSE(failures.first().message.isEmpty());
    EXPECT_EQ(_ruleSets->put, QStringList{QStringLiteral("idle")}) << "the rule set already updating is skipped";
    EXPECT_EQ(requestsFor(QStringLiteral("/icons.json")), 1);
    EXPECT_EQ(requestsFor(QStringLiteral("/s.js")), 1);
    EXPECT_TRUE(spinUntil([&] { return noGeoMarkers(); }));
    // With the geodata markers gone, the exact count shows that the three files that did update
    // stayed silent.
    EXPECT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
    ASSERT_EQ(notices.notices().size(), 1) << noticeTexts().join(u'\n').toStdString();
    EXPECT_EQ(notices.notices().first().level, MessageLevel::error);
    EXPECT_TRUE(notices.notices().first().text.contains(QLatin1String("not an MMDB file")));
}

TEST_F(ResourcesActionTest, AnUnrequestedUpdateIsMarkedSilentlyAndAStaleMarkerIsSweptSoItCanBeMarkedAgain)
{
    SteppedTimerSource clock;
    // Installed before the updating action is read, so that the sweep's timers come from the
    // stepped clock and not from real time.
    ScopedTimerSource installed(clock);
    (void)cells().read(updatingActionProvider);
    cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    const QString key = QStringLiteral("geo_resource_GEOIP");
    // Marked before the geodata key, so it is the older of the two when the sweep runs and its
    // survival can't be a matter of age. The token is what stop needs to clear it at the end.
    const qint64 localToken = cells().notifier(updatingKeysProvider).start(QStringLiteral("rule_provider_1"));

    geo().handleCoreUpdate(QStringLiteral("GeoIP"), true, false, std::nullopt);
    EXPECT_TRUE(updating().contains(key));
    clock.advance(150s);
    EXPECT_TRUE(updating().contains(key));
    // 150 s + 30 s = 180 s after the mark, the limit by which a geodata marker has to be gone; at
    // 150 s it was still kept.
    clock.advance(30s);
    EXPECT_FALSE(updating().contains(key)) << "dropped at most 180 s after it was marked";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] discard stale updating state: geo_resource_GEOIP")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(updating().contains(QStringLiteral("rule_provider_1"))) << "local markers are never swept";

    // "GeoIP", "geo-ip" and "geoip" all lead to the key geo_resource_GEOIP, so case and hyphens in
    // the core's spelling don't matter.
    geo().handleCoreUpdate(QStringLiteral("geo-ip"), true, false, std::nullopt);
    EXPECT_TRUE(updating().contains(key)) << "a swept resource can be marked again";
    geo().handleCoreUpdate(QStringLiteral("geoip"), false, false, std::nullopt);
    EXPECT_FALSE(updating().contains(key));
    EXPECT_TRUE(notices.notices().isEmpty()) << "what nobody asked for is never announced";

    cells().notifier(updatingKeysProvider).stop(QStringLiteral("rule_provider_1"), localToken);
    EXPECT_EQ(clock.pendingCount(), 0u) << "no sweep without markers";
}

TEST_F(ResourcesActionTest, AnEventOfAnotherTypeIsRefusedAndChangesNothing)
{
    // Called directly and not through GeoEvents, so the exception reaches the test itself. The
    // type is parsed before a marker is set, which leaves the set empty.
    EXPECT_THROW(geo().handleCoreUpdate(QStringLiteral("geodata"), true, false, std::nullopt), EnumParseError);
    EXPECT_TRUE(updating().isEmpty());
}

TEST_F(ResourcesActionTest, OnlyAWebOrFtpUrlWithAHostBecomesAGeodataUrl)
{
    const QString ftp = QStringLiteral("ftp://mirror.example/geo/GEOIP.dat");
    geo().updateGeoResourceUrl(GeoResource::GEOIP, ftp);
    EXPECT_EQ(cells().read(patchClashConfigProvider).geoXUrl.value(GeoResource::GEOIP), ftp);

    // One text per reason to refuse: a scheme that is neither web nor ftp, no scheme, and a web
    // scheme without a host.
    for (const QString &text :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("geoip"), QStringLiteral("https://")}) {
        try {
            geo().updateGeoResourceUrl(GeoResource::GEOSITE, text);
            // Records the failure without throwing, so the loop goes on to the remaining texts.
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const InvalidArgumentError &e) {
            EXPECT_EQ(e.name(), QStringLiteral("newUrl"));
            EXPECT_EQ(e.message(), QStringLiteral("Not a valid URL"));
            EXPECT_EQ(e.value(), text);
        }
    }
    EXPECT_EQ(cells().read(patchClashConfigProvider).geoXUrl.value(GeoResource::GEOSITE),
              defaultGeoXUrl().value(GeoResource::GEOSITE));
}

TEST_F(ResourcesActionTest, TheAutomaticUpdateTakesDueIconSetsAndScriptsButNoRuleSetWhileTheCoreIsAway)
{
    bodies.insert(QStringLiteral("/due.json"), kIconSet);
    bodies.insert(QStringLiteral("/fresh.json"), kIconSet);
    bodies.insert(QStringLiteral("/s.js"), "const main = (c) => c;");
    // The sets cover three ages: "due" has no update time and counts as due, "fresh" was updated
    // just now and is left alone, and the script's time two days back is past its interval.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    cells()
        .notifier(iconSetsProvider)
        .put(IconSet{.id = 1, .name = QStringLiteral("due"), .url = server.url(QStringLiteral("/due.json"))});
    cells()
        .notifier(iconSetsProvider)
        .put(IconSet{.id = 2,
                     .name = QStringLiteral("fresh"),
                     .url = server.url(QStringLiteral("/fresh.json")),
                     .lastUpdateTime = now});
    cells()
        .notifier(scriptsProvider)
        .put(Script::create(QStringLiteral("s"), server.url(QStringLiteral("/s.js"))).copyWith([&](Script &s) {
            s.lastUpdateTime = now.addDays(-2);
        }));
    cells()
        .notifier(clashProvidersProvider)
        .put(ClashProvider::create(QStringLiteral("rules"), server.url(QStringLiteral("/r.yaml"))));

    awaitTask(resources().autoUpdate());
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing while automatic updates are off";

    cells().notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        return patch.copyWith([](PatchClashConfig &p) { p.geoAutoUpdate = true; });
    });
    awaitTask(resources().autoUpdate());

    EXPECT_EQ(requestsFor(QStringLiteral("/due.json")), 1);
    EXPECT_EQ(requestsFor(QStringLiteral("/fresh.json")), 0);
    EXPECT_EQ(requestsFor(QStringLiteral("/s.js")), 1);
    EXPECT_TRUE(_ruleSets->put.isEmpty());

    // The rule set was passed over in the run before, with the same settings and stores; the
    // core's status is what lets it through now.
    cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    awaitTask(resources().autoUpdate());
    EXPECT_EQ(_ruleSets->put, QStringList{QStringLiteral("rules")}) << "a rule set without a source file is due";
}

TEST_F(ResourcesActionTest, AnAutomaticUpdateThatStartsWhileOneRunsReturnsAtOnce)
{
    cells().notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        return patch.copyWith([](PatchClashConfig &p) { p.geoAutoUpdate = true; });
    });
    cells()
        .notifier(iconSetsProvider)
        .put(IconSet{.id = 1, .name = QStringLiteral("due"), .url = server.url(QStringLiteral("/due.json"))});
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });

    // The task runs up to its first wait without being awaited, and the held reply stops it there.
    // The second autoUpdate is awaited before the reply is released, so if it waited for the first
    // one the test could not get past that line.
    auto running = resources().autoUpdate();
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    awaitTask(resources().autoUpdate());
    EXPECT_EQ(server.requests().size(), 1);

    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = kIconSet}));
    awaitTask(std::move(running));
    EXPECT_TRUE(updating().isEmpty());
}

} // namespace resourcesactiontest
