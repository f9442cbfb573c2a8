// The outbound-IP and service-status cells through a recording core: the
// names they measure through and the answers they spread; and the ordered
// and enabled services.

#include "app/core/core_controller.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "tests/core/gated_core_handler.h"
#include "tests/providers/probe_cells_test_support.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

namespace probecellstest {

// G picks P, which is why the chains below read P first and then G. The epoch 4 and version 9 are
// repeated in the outbound and service answers, so those answers belong to the same route as this
// snapshot.
constexpr char snapshotAnswer[] = R"({"core-epoch": 4, "picks-version": 9, "picks": {"G": "P"}})";

// The cells over a recording core that answers the route first.
class ProbeCellsTest : public ::testing::Test
{
protected:
    // Runs before a test first calls cells(), so the route's answer is in place before the
    // container starts to follow the core.
    void SetUp() override { core->answer(snapshotAnswer); }

    // The container is built on the first call and kept, so a test can still add answers to the
    // core before the cells exist.
    cells::ProviderContainer &cells()
    {
        if (!_cells)
            _cells = routedCells(&controller);
        return *_cells;
    }
    // A running proxy is told by a run time that has a value, here 1, and a stopped one by no
    // value. Settling lets the change reach the cells before the test watches anything.
    void setProxied(bool proxied)
    {
        cells().notifier(runTimeProvider).setValue(proxied ? std::optional<qint64>(1) : std::nullopt);
        settle();
    }
    void settle() { settleCells(); }
    // The arguments of the calls of `method`, as compact JSON.
    [[nodiscard]] QStringList argumentsOf(const QString &method) const
    {
        QStringList found;
        // A recorded line is the method, a space and its arguments. The space in the prefix keeps
        // out longer method names that start alike. The section is cut at the next space, so this
        // works just for JSON without spaces: `outboundIp {"proxy-name":"P"}` gives
        // `{"proxy-name":"P"}`.
        for (const QString &line : core->sent)
            if (line.startsWith(method + u' '))
                found.append(line.section(u' ', 1, 1));
        return found;
    }

    std::shared_ptr<coretest::GatedCoreHandler> core = std::make_shared<coretest::GatedCoreHandler>();
    // Built from `core`, so it has to be declared after it.
    CoreController controller{core, core};

private:
    // Declared last so that it is destroyed first: the container was given a plain pointer to
    // `controller`.
    std::unique_ptr<cells::ProviderContainer> _cells;
};

// `chains` goes in unquoted, so it must be a JSON array already. The body is JSON inside a JSON
// string, and its address and country are those of `lookedUp`.
QString outboundAnswer(const QString &chains)
{
    return QStringLiteral(R"({"url": "%1", "body": "{\"ip\": \"203.0.113.9\", \"country\": \"NL\"}",
                              "chains": %2, "core-epoch": 4, "picks-version": 9})")
        .arg(OutboundIpUrls{}.ipInfoIo, chains);
}

TEST_F(ProbeCellsTest, TheNameMeasuredThroughFollowsTheKeyAndWhetherTheProxyRuns)
{
    struct Case
    {
        const char *name;
        bool proxied;
        // Empty stands for the default route.
        QString key;
        QString through;
    };
    const Case cases[] = {
        {"default route, proxy stopped", false, QString(), QStringLiteral("DIRECT")},
        {"default route, proxy running", true, QString(), QString()},
        {"a proxy of its own", false, QStringLiteral("P"), QStringLiteral("P")},
    };
    for (const Case &c : cases) {
        // Replacing the fixture's core makes argumentsOf read the calls of this case alone, so the
        // count of one below holds in each round.
        core = std::make_shared<coretest::GatedCoreHandler>();
        core->answer(snapshotAnswer);
        // Declared before the container, which points to it and so must go first at the end of the
        // round.
        CoreController own{core, core};
        auto container = routedCells(&own);
        // Set before the watch, because the name for the default route depends on it: DIRECT while
        // stopped, empty while running.
        container->notifier(runTimeProvider).setValue(c.proxied ? std::optional<qint64>(1) : std::nullopt);
        cells::drainMicrotasks();
        container->notifier(outboundIpProbeProvider).watch(c.key);
        settle();
        const QStringList sent = argumentsOf(QStringLiteral("outboundIp"));
        ASSERT_EQ(sent.size(), 1) << c.name;
        EXPECT_EQ(Json::parse(sent.first().toStdString())["proxy-name"], c.through.toStdString()) << c.name;
        // The core was given an answer for the route and none for the probe, so the request is
        // recorded but the entry ends as failed.
        EXPECT_EQ(container->read(outboundIpProbeProvider).entryOf(c.key).phase, ProbePhase::failed)
            << c.name << ": no answer";
    }
}

TEST_F(ProbeCellsTest, AnAnswerThroughAGroupAlsoFillsItsFinalProxy)
{
    // Added before cells() builds the container, behind the route's answer from SetUp, so the
    // route takes the first answer and the probe this one.
    core->answer(outboundAnswer(R"(["P", "G"])").toUtf8().constData());
    auto &probe = cells().notifier(outboundIpProbeProvider);
    probe.watch("G");
    settle();

    const auto state = cells().read(outboundIpProbeProvider);
    EXPECT_EQ(state.entryOf("G").phase, ProbePhase::fresh);
    EXPECT_EQ(state.entryOf("G").stamp->chains, (QList<QString>{"P", "G"}));
    EXPECT_EQ(state.entryOf("P").phase, ProbePhase::fresh);
    EXPECT_EQ(state.entryOf("P").value, lookedUp);
    // The entry of P carries the part of the chain that ends at P, not the whole chain through G.
    EXPECT_EQ(state.entryOf("P").stamp->chains, QList<QString>{"P"});

    // The entry is fresh already, so this watch must leave the count of calls at one.
    probe.watch("P");
    settle();
    EXPECT_EQ(argumentsOf(QStringLiteral("outboundIp")).size(), 1) << "P is known without a probe";
}

TEST_F(ProbeCellsTest, AFailedAddressCanBeRetried)
{
    auto &probe = cells().notifier(outboundIpProbeProvider);
    probe.watch(QString());
    settle();
    ASSERT_EQ(cells().read(outboundIpProbeProvider).entryOf(QString()).phase, ProbePhase::failed);

    // The first probe found no answer and failed. This one has to be in place before the retry
    // asks again, which makes two calls in all.
    core->answer(outboundAnswer(R"(["DIRECT"])").toUtf8().constData());
    probe.retry(QString());
    settle();
    EXPECT_EQ(cells().read(outboundIpProbeProvider).entryOf(QString()).value, lookedUp);
    EXPECT_EQ(argumentsOf(QStringLiteral("outboundIp")).size(), 2);
}

TEST_F(ProbeCellsTest, ServicesAreCheckedThroughTheDefaultRouteWhileProxied)
{
    // Also builds the container and lets it take the route's answer, so the next answer is left
    // for the check.
    setProxied(true);
    core->answer(R"([{"name": "google", "status": "timeout", "chains": ["P", "G"],
                      "core-epoch": 4, "picks-version": 9}])");
    cells().notifier(serviceStatusProvider).watch(ServiceTarget::google);
    settle();

    const QStringList sent = argumentsOf(QStringLiteral("serviceCheck"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Json::parse(sent.first().toStdString())["proxy-name"], "");
    const auto entry = cells().read(serviceStatusProvider).entryOf(ServiceTarget::google);
    EXPECT_EQ(entry.phase, ProbePhase::failed) << "a timed-out check";
    // A failed phase does not mean an empty entry: the timeout and its chain are kept. The
    // assertion guards the dereference that follows.
    ASSERT_TRUE(entry.value);
    EXPECT_EQ(entry.value->status, ServiceProbeStatus::timeout);
    EXPECT_EQ(entry.stamp->chains, (QList<QString>{"P", "G"}));
}

TEST(ServiceTargetsTest, TheUsersOrderComesFirstAndSwitchingAllOffShowsAll)
{
    using T = ServiceTarget;
    struct Case
    {
        const char *name;
        QList<QString> order;
        QList<QString> disabled;
        // The start of the expected list; the rest is checked by its length alone.
        QList<T> shownFirst;
        qsizetype shown;
    };
    // Taken from the enum, so a new service does not change the expected counts.
    const qsizetype all = enumValues<T>().size();
    QList<QString> everyId;
    for (const T target : enumValues<T>())
        everyId.append(serviceTargetId(target));
    // Saved names come first and the other services follow in their own order: spotify, nope,
    // github gives spotify, github, google and so on, still `all` long. With spotify first but
    // switched off, the list starts at google and is one shorter.
    const Case cases[] = {
        {"no saved order", {}, {}, {T::google, T::github}, all},
        {"an unknown name is ignored", {"spotify", "nope", "github"}, {}, {T::spotify, T::github, T::google}, all},
        {"one switched off", {"spotify"}, {"spotify"}, {T::google, T::github}, all - 1},
        {"all switched off", {"spotify"}, everyId, {T::spotify, T::google}, all},
    };
    for (const Case &c : cases) {
        cells::ProviderContainer container;
        container.notifier(appSettingProvider).update([&](const AppSettingProps &props) {
            return props.copyWith([&](AppSettingProps &p) {
                p.serviceOrder = c.order;
                p.disabledServices = c.disabled;
            });
        });
        const QList<T> ordered = container.read(serviceTargetsProvider);
        // The ordered list keeps the services that are switched off; the enabled list is where
        // they drop out.
        EXPECT_EQ(ordered.size(), all) << c.name;
        const QList<T> shown = container.read(enabledServiceTargetsProvider);
        EXPECT_EQ(shown.size(), c.shown) << c.name;
        EXPECT_EQ(shown.mid(0, c.shownFirst.size()), c.shownFirst) << c.name;
    }
}

} // namespace probecellstest
