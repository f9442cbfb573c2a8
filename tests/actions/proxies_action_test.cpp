// Proxy selection and delay tests against the stand-in core, started as a
// real child process behind the real controller, with the profiles action
// over a real SQLite file under the profile list, a SOCKS5 upstream and
// local HTTP servers as test URLs. Debounces and batch flushes run on the
// stepped test clock.

#include "app/actions/proxies_action.h"

#include "app/foundation/text/message_lookup.h"
#include "app/common/proxies/proxy_delay.h"
#include "app/common/tasks/timer_source.h"
#include "app/common/tasks/timing.h"
#include "app/core/core_handler_provider.h"
#include "app/models/group.h"
#include "app/actions/clash_providers_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/action_core_support.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>

namespace proxiesactiontest {

using namespace actioncoretest;
using namespace std::chrono_literals;

// Drives proxy selection and delay testing through the action and compares what the relay
// recorded, what the cells hold and which notices were shown. The base fixture starts the core
// first, then installs the stepped clock, overrides the cells and marks the core connected.
// Selection tests have to set a current profile before choosing, because the choices live in its
// selected map. The delay fixtures are layered on that base: one adds an origin that answers late,
// the next an upstream whose replies the test releases by hand. The last test needs no core and
// applies changes straight to the phase counts.
const QString kSwitchFailed = QStringLiteral("Failed to switch proxy; the previous selection has been restored");

// The stored rule sets, as far as the provider update asks about them.
class StoredRuleSets : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;

    // Empty until a test fills `remote`, so by default a provider counts as not backed by a stored
    // rule set and its update goes to the core.
    QCoro::Task<std::optional<ClashProvider>> remoteProviderOf(ExternalProvider) override { co_return remote; }
    QCoro::Task<bool> syncRemote(ClashProvider) override
    {
        // Counted so that a test can tell this path from the one that asks the core.
        ++syncs;
        co_return unchanged;
    }

    std::optional<ClashProvider> remote;
    // The answer of `syncRemote`: true means the stored copy stayed the same, false that it
    // changed.
    bool unchanged = true;
    int syncs = 0;
};

// The default type makes a plain proxy. An entry that stands for a group needs the group's type,
// as the nested test does with "Selector" for N.
Proxy proxyNamed(const QString &name, const QString &type = QStringLiteral("Http"))
{
    return Proxy{.name = name, .type = type};
}

// The arguments of a call, compared key by key.
nlohmann::json argumentsOf(const SentCall &call)
{
    // Comparing parsed values makes key order and spacing irrelevant. Text that is not valid JSON
    // throws here and so fails the test.
    return nlohmann::json::parse(call.arguments.toStdString());
}

// The comparison covers the whole object, so a call with an extra key, a missing key or another
// timeout than 8000 does not match.
nlohmann::json delayArguments(const QString &proxy, const QString &url)
{
    return {{"proxy-name", proxy.toStdString()}, {"timeout", 8000}, {"test-url", url.toStdString()}};
}

// Shared base of the selection and delay tests. Debounced work moves only when a test calls
// `advance`, while answers from the core process arrive in real time and need `spinUntil` or
// `awaitTask`; many tests need both, in that order.
class ProxiesActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        // One key maps to a fixed sentence and the others come back as themselves, so an
        // unexpected notice shows up in a failure as its key.
        installMessageLookup([](const QString &key, const QVariantList &) {
            return key == u"changeProxyFailedTip" ? kSwitchFailed : key;
        });
        // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs. It
        // copes, since resetting an empty pointer does nothing.
        ASSERT_TRUE(core.startAndInit());
        // After the core's channel is up: its own waits keep the real clock.
        _clock = std::make_unique<ScopedTimerSource>(timers);
        cells({coreHandlerProvider.overrideWithValue(core.controller.get()),
               clashProvidersActionProvider.overrideWith(
                   [this](cells::Ref &ref) -> std::shared_ptr<ClashProvidersAction> {
                       // Kept in the fixture so that a test can change the answers and read the
                       // count. The pointer stays null until the provider is first built, so it
                       // must not be used before the action has needed it.
                       ruleSets = std::make_shared<StoredRuleSets>(ref.container());
                       return ruleSets;
                   })});
        // The settings sections live while someone listens, as the app-state
        // manager does in the app.
        _settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(cells(), configProvider);
        cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    }

    void TearDown() override
    {
        // The debouncer is the process's: nothing of this test may fire in
        // the next.
        debouncer().cancel(FunctionTag::updateGroups);
        // The wait is keyed by group, so each group has to be cancelled by name. A test that
        // debounces a choice in a group other than G or H must add it to this list.
        for (const char *group : {"G", "H"})
            debouncer().cancel(TimingKey(FunctionTag::changeProxy, QString::fromLatin1(group)));
        _settingsKept.reset();
        _clock.reset();
    }

    // The current profile, with these choices.
    void useProfile(OrderedMap<QString, QString> selectedMap)
    {
        cells().notifier(profilesProvider).put(
            Profile{.id = 1, .label = QStringLiteral("current"), .selectedMap = std::move(selectedMap)});
        // The id follows the profile itself, so it never points at an entry that is not in the
        // list yet.
        cells().notifier(currentProfileIdProvider).setValue(qint64(1));
        // Waits for the derived cell, so that callers can read the choices straight away. A failed
        // assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(spinUntil([&] { return cells().read(currentProfileProvider).has_value(); }));
    }
    [[nodiscard]] OrderedMap<QString, QString> selectedMap()
    {
        // With no current profile this reads as an empty map instead of failing.
        return cells().read(currentProfileProvider).value_or(Profile{}).selectedMap;
    }
    [[nodiscard]] ProxiesAction &action() { return *cells().read(proxiesActionProvider); }

    // Moves the test clock and lets the core's answers arrive.
    void advance(std::chrono::milliseconds by) { timers.advance(by); }

    CoreUnderTest core{QStringLiteral("prx")};
    // Declared before `_clock`, which is built over it, and therefore destroyed after it.
    SteppedTimerSource timers;
    std::shared_ptr<StoredRuleSets> ruleSets;

private:
    std::unique_ptr<ScopedTimerSource> _clock;
    std::unique_ptr<Heard<cells::Provider<Config>>> _settingsKept;
};

// G chooses among X, A and B; H among X and A. C is no member: the core
// refuses it.
const QByteArray kSelectConfig = R"(mode: rule
proxies:
  - {name: X, type: http, server: 127.0.0.1, port: 1}
  - {name: A, type: http, server: 127.0.0.1, port: 2}
  - {name: B, type: http, server: 127.0.0.1, port: 3}
  - {name: C, type: http, server: 127.0.0.1, port: 4}
proxy-groups:
  - {name: G, type: select, proxies: [X, A, B]}
  - {name: H, type: select, proxies: [X, A]}
rules:
  - MATCH,G
)";

// The choices fall at 0, 200 and 400 ms and the clock stands at 600 ms when the silence is
// checked, so a wait that did not restart with each choice could already have sent A. The move to
// 1200 ms then ends the wait after C. Since C is refused, the group must return to X, the choice
// before the burst, and not to B, the choice just before C.
TEST_F(ProxiesActionTest, ABurstSendsOnlyItsLastChoiceAndARefusalRestoresTheChoiceBeforeTheBurst)
{
    useProfile({{QStringLiteral("G"), QStringLiteral("X")}});
    ASSERT_EQ(core.configure(kSelectConfig, selectedMap()), QString());
    // Configuring the core goes through the same relay, so its calls are dropped before the part
    // under test. Other tests clear the list for the same reason.
    core.relay->sent.clear();

    for (const char *choice : {"A", "B", "C"}) {
        action().changeProxyDebounce(QStringLiteral("G"), QString::fromLatin1(choice));
        EXPECT_EQ(selectedMap().value(QStringLiteral("G")), QString::fromLatin1(choice)) << "shown at once";
        advance(200ms);
    }
    EXPECT_TRUE(core.relay->calls(QStringLiteral("changeProxy")).isEmpty()) << "nothing before the burst ends";
    advance(600ms);
    // The refusal comes from another process in real time; moving the test clock alone does not
    // bring it in.
    ASSERT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));

    EXPECT_EQ(core.relay->calls(QStringLiteral("changeProxy")),
              (QList<SentCall>{
                  {QStringLiteral("changeProxy"), QStringLiteral(R"({"group-name":"G","proxy-name":"C"})")}}));
    EXPECT_TRUE(spinUntil([&] { return selectedMap().value(QStringLiteral("G")) == u"X"; }));
    EXPECT_EQ(notices.notices(), (QList<RecordingDialogs::Notice>{{kSwitchFailed, MessageLevel::error, std::nullopt}}));
    // A refused choice leaves the core's selection as it was, so no connection may be closed or
    // reset for it.
    EXPECT_TRUE(core.relay->calls(QStringLiteral("closeConnections")).isEmpty());
    EXPECT_TRUE(core.relay->calls(QStringLiteral("resetConnections")).isEmpty());
}

// A choice made at once (the status-bar menu) after a burst in the same
// group is the one the core and the profile keep: the burst's send, still
// waiting, is dropped.
TEST_F(ProxiesActionTest, AChoiceMadeAtOnceWinsOverABurstStillWaitingInItsGroup)
{
    useProfile({{QStringLiteral("G"), QStringLiteral("X")}});
    ASSERT_EQ(core.configure(kSelectConfig, selectedMap()), QString());
    core.relay->sent.clear();

    action().changeProxyDebounce(QStringLiteral("G"), QStringLiteral("A"));
    awaitTask(action().changeProxy(QStringLiteral("G"), QStringLiteral("B")));
    // Dropped, the burst's send cannot run when its delay ends.
    EXPECT_FALSE(debouncer().isPending(TimingKey(FunctionTag::changeProxy, QStringLiteral("G"))));
    // Moves past the end of the burst's wait, so that a send of A that had survived would turn up
    // as a second entry in the list below.
    advance(600ms);
    EXPECT_EQ(core.relay->calls(QStringLiteral("changeProxy")),
              (QList<SentCall>{
                  {QStringLiteral("changeProxy"), QStringLiteral(R"({"group-name":"G","proxy-name":"B"})")}}));
    EXPECT_EQ(selectedMap().value(QStringLiteral("G")), u"B");
    EXPECT_TRUE(notices.notices().isEmpty());
}

// G has no entry before the refused choice, so undoing it has to remove the key again; an entry
// with an empty name would fail the comparison. H shows that the other choices are left alone.
TEST_F(ProxiesActionTest, ARefusalWithNoEarlierChoiceLeavesTheGroupWithoutAnEntry)
{
    useProfile({{QStringLiteral("H"), QStringLiteral("A")}});
    ASSERT_EQ(core.configure(kSelectConfig, selectedMap()), QString());

    awaitTask(action().changeProxy(QStringLiteral("G"), QStringLiteral("C")));

    EXPECT_TRUE(spinUntil([&] { return !selectedMap().contains(QStringLiteral("G")); }));
    EXPECT_EQ(selectedMap(), (OrderedMap<QString, QString>{{QStringLiteral("H"), QStringLiteral("A")}}));
    ASSERT_EQ(notices.notices().size(), 1);
}

// The core is configured back to X in every case, but the profile is set up only once and keeps
// the choice of the case before. In the third case it still holds A while the core is on X, so
// choosing X must count as unchanged by the core's selection, not by the profile's.
TEST_F(ProxiesActionTest, OnlyAChangedSelectionClosesOrResetsTheConnectionsByTheSetting)
{
    struct Case
    {
        const char *name;
        const char *choice;
        bool closeConnections;
        QStringList expected;
    };
    const Case cases[] = {
        {"changed, closing on", "A", true, {QStringLiteral("closeConnections")}},
        {"changed, closing off", "A", false, {QStringLiteral("resetConnections")}},
        {"unchanged", "X", true, {}},
    };
    useProfile({{QStringLiteral("G"), QStringLiteral("X")}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(core.configure(kSelectConfig, {{QStringLiteral("G"), QStringLiteral("X")}}), QString());
        cells().notifier(appSettingProvider).update([&](const AppSettingProps &s) {
            return s.copyWith([&](AppSettingProps &out) { out.closeConnections = c.closeConnections; });
        });
        core.relay->sent.clear();

        awaitTask(action().changeProxy(QStringLiteral("G"), QString::fromLatin1(c.choice)));

        QStringList after;
        for (const SentCall &call : core.relay->sent) {
            // Leaves out the change itself and keeps whatever else was sent, in order. Closing
            // where a reset is expected, or doing both, therefore fails as well.
            if (call.method != u"changeProxy")
                after.append(call.method);
        }
        EXPECT_EQ(after, c.expected);
        EXPECT_TRUE(notices.notices().isEmpty());
    }
}

// G is chosen at 0 ms and H at 300 ms, and at 900 ms both waits are over. With one wait shared by
// the groups, H's choice would have replaced G's and a single call would be seen.
TEST_F(ProxiesActionTest, ChoicesInTwoGroupsWithinTheWaitBothReachTheCoreAndTheGroupsAreReadAgain)
{
    useProfile({});
    ASSERT_EQ(core.configure(kSelectConfig), QString());
    core.relay->sent.clear();

    action().changeProxyDebounce(QStringLiteral("G"), QStringLiteral("B"));
    advance(300ms);
    action().changeProxyDebounce(QStringLiteral("H"), QStringLiteral("A"));
    advance(600ms);
    ASSERT_TRUE(spinUntil([&] { return core.relay->calls(QStringLiteral("changeProxy")).size() == 2; }));
    QStringList sent;
    for (const SentCall &call : core.relay->calls(QStringLiteral("changeProxy")))
        sent.append(call.arguments);
    // G comes first because its wait started 300 ms earlier.
    EXPECT_EQ(sent, (QStringList{R"({"group-name":"G","proxy-name":"B"})", R"({"group-name":"H","proxy-name":"A"})"}));

    // The groups follow 600 ms after the last answer.
    ASSERT_TRUE(spinUntil([&] { return debouncer().isPending(FunctionTag::updateGroups); }));
    advance(600ms);
    // The delay only starts the reading; the groups themselves come from the core, so their
    // arrival is waited for.
    ASSERT_TRUE(spinUntil([&] { return getGroup(cells().read(groupsProvider), QStringLiteral("H")).has_value(); }));
    EXPECT_EQ(getGroup(cells().read(groupsProvider), QStringLiteral("G"))->now, QStringLiteral("B"));
    EXPECT_EQ(getGroup(cells().read(groupsProvider), QStringLiteral("H"))->now, QStringLiteral("A"));
    EXPECT_TRUE(notices.notices().isEmpty());
}

TEST_F(ProxiesActionTest, TheTabIsStoredOnlyWhenItChangesAndTheUnfoldedGroupsAlways)
{
    useProfile({});
    Heard heard(cells(), profilesProvider);

    action().updateCurrentGroupName(QStringLiteral("G"));
    EXPECT_EQ(cells().read(currentProfileProvider)->currentGroupName, QStringLiteral("G"));
    // The count after the first write is the baseline. How many notifications one write causes is
    // left open, only that there is at least one.
    const int afterFirst = heard.count();
    EXPECT_GE(afterFirst, 1);
    action().updateCurrentGroupName(QStringLiteral("G"));
    EXPECT_EQ(heard.count(), afterFirst) << "the same tab writes nothing";

    action().updateCurrentUnfoldSet({QStringLiteral("G"), QStringLiteral("H")});
    EXPECT_EQ(cells().read(currentProfileProvider)->unfoldSet,
              (OrderedSet<QString>{QStringLiteral("G"), QStringLiteral("H")}));

    cells().notifier(currentProfileIdProvider).setValue(std::nullopt);
    // Read after the id is cleared, so that a notification caused by the clearing itself is not
    // taken for a write.
    const int beforeNone = heard.count();
    action().updateCurrentGroupName(QStringLiteral("H"));
    action().updateCurrentUnfoldSet({});
    EXPECT_EQ(heard.count(), beforeNone) << "no current profile, nothing to store";
}

TEST_F(ProxiesActionTest, ProvidersAreRefreshedFromTheCoreUnderTheirUpdatingMark)
{
    // The configuration names the file by a relative path, so it has to lie under the core's home
    // directory and exist before the core is configured.
    QDir(core.home).mkpath(QStringLiteral("local"));
    QFile file(QDir(core.home).filePath(QStringLiteral("local/proxies.yaml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n");
    file.close();
    ASSERT_EQ(core.configure("proxy-providers:\n  local: {type: file, path: local/proxies.yaml}\n"
                             "proxy-groups:\n  - {name: Pool, type: select, use: [local]}\n"),
              QString());
    // The list is filled by hand here, as the starting point that the action's refreshes then
    // replace.
    cells().notifier(providersProvider).setValue(awaitTask(core.controller->getExternalProviders()));
    const auto countOf = [&] {
        for (const ExternalProvider &provider : cells().read(providersProvider)) {
            if (provider.name == u"local")
                return provider.count;
        }
        // Tells a provider that is missing from the list, -1, from one that is there without
        // proxies, 0.
        return qint64(-1);
    };
    ASSERT_EQ(countOf(), 1);
    // A copy taken now. It keeps the old count while the cell moves on, so the later checks read
    // the cell and not this value.
    const ExternalProvider local = cells().read(providersProvider).first();
    QList<bool> marked;
    // The listener lives as long as this subscription. Each change of the updating keys adds one
    // entry, so a single update gives true, then false.
    const cells::Subscription marks = cells().listen(updatingKeysProvider, [&](const QSet<QString> &keys) {
        marked.append(keys.contains(QStringLiteral("provider_local")));
    });

    // The text replaces the provider's content rather than adding to it: one proxy before, b and c
    // afterwards, hence a count of 2 and not 3.
    EXPECT_EQ(awaitTask(action().sideLoadExternalProvider(
                  local, QStringLiteral("proxies:\n  - {name: b, type: http, server: 127.0.0.1, port: 2}\n"
                                        "  - {name: c, type: http, server: 127.0.0.1, port: 3}\n"))),
              QString());
    EXPECT_EQ(countOf(), 2) << "the core's fresh copy";
    EXPECT_EQ(marked, (QList<bool>{true, false}));

    // A failure is reported as a non-empty string, and the two proxies loaded before stay in use.
    EXPECT_NE(awaitTask(action().sideLoadExternalProvider(local, QStringLiteral("nothing usable"))), QString())
        << "the core's own text";
    EXPECT_EQ(countOf(), 2);

    // Not backed by a stored rule set: the core reads its file again.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One proxy instead of the two in use, so the count falling from 2 to 1 shows that the file
    // was really read again.
    file.write("proxies:\n  - {name: d, type: socks5, server: 127.0.0.1, port: 4}\n");
    file.close();
    core.relay->sent.clear();
    EXPECT_EQ(awaitTask(action().updateProvider(local)), QString());
    EXPECT_EQ(core.relay->calls(QStringLiteral("updateExternalProvider")).size(), 1);
    EXPECT_EQ(countOf(), 1);

    // A stored remote rule set whose copy changed has been applied again:
    // the core is not asked.
    ruleSets->remote =
        ClashProvider{.label = QStringLiteral("local"), .url = QStringLiteral("https://rules.example/x")};
    ruleSets->unchanged = false;
    core.relay->sent.clear();
    EXPECT_EQ(awaitTask(action().updateProvider(local)), QString());
    EXPECT_EQ(ruleSets->syncs, 1);
    EXPECT_TRUE(core.relay->calls(QStringLiteral("updateExternalProvider")).isEmpty());
    // The mark must also go on the path that never reaches the core.
    EXPECT_FALSE(cells().read(updatingKeysProvider).contains(QStringLiteral("provider_local")));
}

// Delay tests.

class DelayTestsTest : public ProxiesActionTest
{
protected:
    void SetUp() override
    {
        // The origin listens before a test asks it for a URL, since its port is part of that URL.
        ASSERT_TRUE(origin.start());
        QObject::connect(&_answering, &QTimer::timeout, &origin, [this] { answerArrived(); });
        // A real Qt timer, independent of the stepped clock, so answers keep coming while a test
        // merely spins. It looks for new requests every 2 ms.
        _answering.start(2);
        ProxiesActionTest::SetUp();
    }

    [[nodiscard]] QHash<QString, DelayTestPhase> phases() { return cells().read(pendingDelayTestsProvider); }
    // No entry for the URL, no entry for the proxy and an entry without a value all read as
    // nullopt. Tests that need a measured delay therefore check `has_value` first.
    [[nodiscard]] std::optional<qint64> delayOf(const QString &url, const QString &proxy)
    {
        const DelayMap delays = cells().read(delayDataSourceProvider);
        const auto *byProxy = delays.find(url);
        const auto *delay = byProxy ? byProxy->find(proxy) : nullptr;
        return delay ? *delay : std::nullopt;
    }

    // Every test request is answered 10 ms after it arrives, so that a
    // delay through loopback is never 0 ms.
    TestHttpServer origin{[](const ReceivedRequest &) { return TestReply{.hold = true}; }};

private:
    void answerArrived()
    {
        // Walks on from the last request seen, so each one is scheduled exactly once even if
        // several arrive between two ticks. If two are waiting at index 3, replies for 3 and 4 are
        // scheduled and the next tick starts at 5.
        for (; _scheduled < origin.requests().size(); ++_scheduled) {
            // The index is captured by value because `_scheduled` has moved on by the time the
            // reply is sent.
            QTimer::singleShot(10, &origin,
                               [this, index = _scheduled] { origin.answerHeld(index, TestReply{204, {}, {}}); });
        }
    }

    qsizetype _scheduled = 0;
    QTimer _answering;
};

// G lists p1 twice and the group N, whose choice in the profile is p2. That makes two tests
// instead of three: p1 once at G's URL, and p2 at N's own URL.
TEST_F(DelayTestsTest, NestedGroupsAreTestedAsTheirChoiceAndEachPairOnce)
{
    SocksUpstream upstream;
    const QByteArray port = QByteArray::number(upstream.port);
    const QByteArray config = "mode: rule\nproxies:\n"
                              "  - {name: p1, type: socks5, server: 127.0.0.1, port: " + port + "}\n"
                              "  - {name: p2, type: socks5, server: 127.0.0.1, port: " + port + "}\n"
                              "  - {name: closed, type: http, server: 127.0.0.1, port: "
                              + QByteArray::number(freePort()) + "}\nrules:\n  - MATCH,DIRECT\n";
    ASSERT_EQ(core.configure(config), QString());
    // This is the only place that says N stands for p2. The core's configuration holds no groups
    // at all, and they are put into the cell by hand.
    useProfile({{QStringLiteral("N"), QStringLiteral("p2")}});
    const QString u1 = origin.url(QStringLiteral("/u1"));
    const QString u2 = origin.url(QStringLiteral("/u2"));
    const Group nested{.type = GroupType::Selector, .all = {proxyNamed(QStringLiteral("p2"))}, .testUrl = u2,
                       .name = QStringLiteral("N")};
    const Group group{.type = GroupType::Selector,
                      .all = {proxyNamed(QStringLiteral("p1")), proxyNamed(QStringLiteral("p1")),
                              proxyNamed(QStringLiteral("N"), QStringLiteral("Selector"))},
                      .testUrl = u1,
                      .name = QStringLiteral("G")};
    cells().notifier(groupsProvider).setValue({group, nested});
    // The number must rise by one for the whole run, not once for each proxy tested.
    const qint64 sortBefore = cells().read(sortNumProvider);
    core.relay->sent.clear();

    awaitTask(action().delayTestGroups({group}));

    QList<nlohmann::json> tested;
    for (const SentCall &call : core.relay->calls(QStringLiteral("asyncTestDelay")))
        tested.append(argumentsOf(call));
    EXPECT_EQ(tested, (QList<nlohmann::json>{delayArguments(QStringLiteral("p1"), u1),
                                             delayArguments(QStringLiteral("p2"), u2)}));
    ASSERT_TRUE(delayOf(u1, QStringLiteral("p1")).has_value());
    EXPECT_GT(*delayOf(u1, QStringLiteral("p1")), 0) << "through the upstream";
    ASSERT_TRUE(delayOf(u2, QStringLiteral("p2")).has_value());
    EXPECT_GT(*delayOf(u2, QStringLiteral("p2")), 0);
    EXPECT_EQ(origin.requests().size(), 2);
    EXPECT_TRUE(phases().isEmpty());
    EXPECT_EQ(cells().read(sortNumProvider), sortBefore + 1);

    awaitTask(action().delayTest({proxyNamed(QStringLiteral("closed"))}, u1));
    // Accepts a missing entry, an empty one and a value of zero or below; only a positive delay
    // would be wrong.
    EXPECT_FALSE(delayOf(u1, QStringLiteral("closed")).value_or(0) > 0) << "the closed port fails";
    EXPECT_TRUE(phases().isEmpty());
    // Still the two requests from before: the failing proxy never got through to the origin.
    EXPECT_EQ(origin.requests().size(), 2);
}

// A hundred proxies through one upstream that holds every request until the
// test answers it.
class HeldDelayTestsTest : public DelayTestsTest
{
protected:
    // The upstream starts first because its port is written into every proxy entry, and the base
    // SetUp has to bring up the core before it can be configured.
    void SetUp() override
    {
        ASSERT_TRUE(upstream.start());
        DelayTestsTest::SetUp();
        QByteArray config = "mode: rule\nproxies:\n";
        for (int i = 0; i < count; ++i) {
            // Padded to three digits, from p000 to p099. The page test relies on this, as its
            // search for "P00" must match exactly p000 to p009.
            const QString name = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
            proxies.append(proxyNamed(name));
            config += "  - {name: " + name.toUtf8() + ", type: http, server: 127.0.0.1, port: "
                      + QByteArray::number(upstream.serverPort()) + "}\n";
        }
        config += "rules:\n  - MATCH,DIRECT\n";
        ASSERT_EQ(core.configure(config), QString());
        core.relay->sent.clear();
    }

    [[nodiscard]] int inFlight() const { return core.relay->waiting(QStringLiteral("asyncTestDelay")); }
    [[nodiscard]] int countOf(DelayTestPhase phase)
    {
        const QHash<QString, DelayTestPhase> all = phases();
        return int(std::count(all.cbegin(), all.cend(), phase));
    }

    static constexpr int count = 100;
    TestHttpServer upstream{[](const ReceivedRequest &) { return TestReply{.hold = true}; }};
    QList<Proxy> proxies;
};

// Nothing is answered at first, so the run stalls at the limit with 32 running and the other 68
// queued. Each answer then makes room for one more test: after request 0 is answered, a 33rd can
// arrive.
TEST_F(HeldDelayTestsTest, AHundredProxiesNeverHaveMoreThanThirtyTwoTestsInFlight)
{
    QCoro::Task<> run = action().delayTest(proxies, origin.url(QStringLiteral("/t")));
    ASSERT_TRUE(spinUntil([&] { return upstream.requests().size() == 32; }));
    EXPECT_EQ(countOf(DelayTestPhase::running), 32);
    EXPECT_EQ(countOf(DelayTestPhase::queued), 68);

    for (qsizetype answered = 0; answered < count; ++answered) {
        // Waits until the request at this index exists. Past the first 32 it appears only because
        // earlier answers freed a place.
        ASSERT_TRUE(spinUntil([&] { return upstream.requests().size() > answered; })) << answered;
        ASSERT_TRUE(upstream.answerHeld(answered, TestReply{502, {}, "no"}));
    }
    awaitTask(std::move(run));

    EXPECT_EQ(core.relay->calls(QStringLiteral("asyncTestDelay")).size(), count);
    // The highest number ever waiting at once, so a brief overshoot between two checks would be
    // caught too.
    EXPECT_EQ(core.relay->mostWaiting(QStringLiteral("asyncTestDelay")), 32);
    EXPECT_EQ(upstream.requests().size(), count);
    EXPECT_TRUE(phases().isEmpty());
}

TEST_F(HeldDelayTestsTest, ALostCoreEndsTheRunClearsEveryPhaseAndStoresNothing)
{
    QCoro::Task<> run = action().delayTest(proxies, origin.url(QStringLiteral("/t")));
    // Both sides must agree before the core is killed: the upstream holds 32 requests and the
    // relay still waits for 32 answers.
    ASSERT_TRUE(spinUntil([&] { return upstream.requests().size() == 32 && inFlight() == 32; }));
    ASSERT_EQ(phases().size(), count);

    // A pid of 0 or below would make `kill` signal a whole process group, the test itself included
    // in the case of 0.
    ASSERT_GT(core.pid(), 0);
    ASSERT_EQ(::kill(pid_t(core.pid()), SIGKILL), 0);
    // The core manager's answer to the lost core.
    cells().notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
    // No event loop runs between the status change and this check, so the phases have to be
    // cleared within the change itself.
    EXPECT_TRUE(phases().isEmpty()) << "at once";

    awaitTask(std::move(run));
    // Gives a flush of batched results that might still be waiting the chance to run, so the empty
    // store below means that nothing was left to write.
    advance(1000ms);
    EXPECT_TRUE(phases().isEmpty());
    EXPECT_TRUE(cells().read(delayDataSourceProvider).isEmpty());
    EXPECT_EQ(core.relay->calls(QStringLiteral("asyncTestDelay")).size(), 32) << "the queued tests are skipped";
}

TEST_F(HeldDelayTestsTest, APageTestOfAGroupTestsWhatTheSearchShowsAndIsNotRepeatedWhileItRuns)
{
    const Group pool{.type = GroupType::Selector, .all = proxies, .testUrl = origin.url(QStringLiteral("/t")),
                     .name = QStringLiteral("Pool")};
    cells().notifier(groupsProvider).setValue({pool});
    // The upper-case query also shows that the search ignores case, as the proxies are named in
    // lower case.
    cells().notifier(queryProvider(QueryTag::proxies)).setValue(QStringLiteral("P00"));

    QCoro::Task<> run = action().delayTestPageGroup(QStringLiteral("Pool"));
    ASSERT_TRUE(spinUntil([&] { return upstream.requests().size() == 10; }));
    EXPECT_EQ(cells().read(delayTestingGroupsProvider), QSet<QString>{QStringLiteral("Pool")});
    // The first run is still held by the upstream, so this call can only end by returning early
    // because the group is already marked as being tested.
    awaitTask(action().delayTestPageGroup(QStringLiteral("Pool")));
    EXPECT_EQ(core.relay->calls(QStringLiteral("asyncTestDelay")).size(), 10) << "the second press does nothing";

    for (qsizetype i = 0; i < 10; ++i)
        ASSERT_TRUE(upstream.answerHeld(i, TestReply{502, {}, "no"}));
    awaitTask(std::move(run));
    EXPECT_TRUE(cells().read(delayTestingGroupsProvider).isEmpty());
    QStringList tested;
    for (const SentCall &call : core.relay->calls(QStringLiteral("asyncTestDelay")))
        tested.append(QString::fromStdString(argumentsOf(call)["proxy-name"].get<std::string>()));
    EXPECT_EQ(tested.size(), 10);
    EXPECT_TRUE(
        std::all_of(tested.cbegin(), tested.cend(), [](const QString &name) { return name.startsWith(u"p00"); }));
    // An unknown group name ends quietly, without a single test.
    awaitTask(action().delayTestPageGroup(QStringLiteral("Nope")));
    EXPECT_EQ(core.relay->calls(QStringLiteral("asyncTestDelay")).size(), 10);
}

// The phase counts on their own: overlapping runs of one key add up.
TEST(PendingDelayTestsTest, CountsOfOverlappingRunsAddUpAndLateStartsAreIgnored)
{
    using P = DelayTestPhase;
    using Phases = QHash<QString, DelayTestPhase>;
    struct Step
    {
        const char *name;
        PendingDelayTests::Change change;
        Phases expected;
    };
    const QString a = delayTestKey(QStringLiteral("u"), QStringLiteral("a"));
    const QString b = delayTestKey(QStringLiteral("u"), QStringLiteral("b"));
    // Read the table as two counts for each key, holds and starts. For a: the first step gives 1
    // and 1, the second run 2 and 1; finishing takes one of each and leaves 1 and 0, which reads
    // as queued; releasing takes the last hold and the key disappears. A start without a hold must
    // not bring it back.
    const Step steps[] = {
        {"a run: a first, b queued", {.acquired = {a, b}, .started = {a}}, {{a, P::running}, {b, P::queued}}},
        {"a second run holds a too", {.acquired = {a}}, {{a, P::running}, {b, P::queued}}},
        {"b starts", {.started = {b}}, {{a, P::running}, {b, P::running}}},
        {"the first run's a ends: the second still holds it", {.finished = {a}}, {{a, P::queued}, {b, P::running}}},
        {"the second run releases a", {.released = {a}}, {{b, P::running}}},
        {"a start after its key went is ignored", {.started = {a}}, {{b, P::running}}},
        {"b ends", {.finished = {b}}, {}},
    };
    cells::ProviderContainer cells;
    Heard heard(cells, pendingDelayTestsProvider);
    int published = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const Phases before = cells.read(pendingDelayTestsProvider);
        cells.notifier(pendingDelayTestsProvider).apply(step.change);
        EXPECT_EQ(cells.read(pendingDelayTestsProvider), step.expected);
        // Adds one only when the step changes the visible phases. The second hold on a and the
        // late start do not, so seven steps give five notifications.
        published += before != step.expected;
        EXPECT_EQ(heard.count(), published) << "published only when a phase changed";
    }
    // Clearing has to work while a key is still held, without a finish or release.
    cells.notifier(pendingDelayTestsProvider).apply({.acquired = {a}});
    cells.notifier(pendingDelayTestsProvider).clear();
    EXPECT_TRUE(cells.read(pendingDelayTestsProvider).isEmpty());
}

} // namespace proxiesactiontest
