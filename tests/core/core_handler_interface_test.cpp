/*
 * Checks CoreHandlerInterface operations against FakeCoreHandler, which is given an answer or a
 * failure first and then records the line of each call sent. `run` turns the outcome of a task
 * into text, whether it is a value, an exception or plain completion, and the textOf overloads
 * format the values. Results of quite different types can therefore share one table of strings.
 * Further tests cover failures that must reach the caller, long lists, and methods that log their
 * failures instead of raising them.
 */
#include "app/core/core_handler_interface.h"
#include "tests/core/core_test_support.h"
#include "tests/core/fake_core_handler.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using coretest::FakeCoreHandler;
using coretest::LevelLog;

namespace handlertest {

// A short text of any answer the interface gives.
QString textOf(const QString &text)
{
    // The quotes keep an empty text visible and tell the text "true" from the boolean. The content
    // is not escaped, so a line break stays a line break.
    return u'"' + text + u'"';
}
// An exact match for a boolean, which would otherwise convert to qint64 and print as 0 or 1.
QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString textOf(qint64 value)
{
    return QString::number(value);
}
QString textOf(const std::pair<RuleProviderBehavior, RuleProviderFormat> &kind)
{
    return enumName(kind.first) + QStringLiteral(", ") + enumName(kind.second);
}
// Both templates are declared before either is defined so that the list version can find the
// optional one. For Qt and std types, lookup by argument would not search this namespace when the
// template is instantiated.
template <class T>
QString textOf(const QList<T> &items);
template <class T>
QString textOf(const std::optional<T> &value);
// Records and JSON maps: their own text form.
template <class T>
    requires requires(const T &value) { value.toString(); }
// The constraint leaves out types without a toString member, so that lists and optionals go to
// their own overloads.
QString textOf(const T &value)
{
    return value.toString();
}
// Each item goes back through textOf, so lists nest: a list holding one map and an empty list
// gives "[[{name: a}], []]".
template <class T>
QString textOf(const QList<T> &items)
{
    QStringList texts;
    for (const T &item : items)
        texts.append(textOf(item));
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}
// A present value prints like a plain one; only an absent value shows that the result was
// optional.
template <class T>
QString textOf(const std::optional<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("none");
}

// A failure comes back as text too, so a row can expect an exception in the same way as a value.
// The formatter serves tasks that give a value; one without a value gives "done".
template <class T>
QString run(QCoro::Task<T> task)
{
    return coretest::outcomeOf(std::move(task), [](const auto &value) { return textOf(value); });
}

using Call = std::function<QString(CoreHandlerInterface &)>;

// The nested braces make a JSON object, since each inner pair starts with a string. Only the name
// varies, so the rows can spell out the arguments in full.
JsonMap proxyNamed(const char *name)
{
    return JsonMap(Json{{"name", name}, {"type", "socks5"}});
}

// The outcome expected when an operation that must have an answer gets null, or gets a list whose
// length does not match the request.
QString noResponse(const char *method)
{
    return QStringLiteral("CoreMethodException(no_response, Core did not answer %1, null)").arg(QLatin1String(method));
}

} // namespace handlertest

using namespace handlertest;

// Each row: what the core answers, the operation, the line of the call it
// sends (method, arguments, limit, answer type) and what the operation
// gives.
TEST(CoreHandlerInterfaceTest, EveryMethodSendsItsArgumentsAndReadsItsAnswer)
{
    // These parameters are shared by several rows, whose lambdas hold them by reference; they have
    // to outlive the loop below.
    const InitParams init{.homeDir = QStringLiteral("/home"), .version = 14};
    const ChangeProxyParams change{.groupName = QStringLiteral("g"), .proxyName = QStringLiteral("p")};
    // The row expects a limit of 17000 for this timeout of 6000, so the call waits longer than the
    // time the core is given for the work.
    const OutboundIpParams outbound{.proxyName = QStringLiteral("P"), .urls = {QStringLiteral("u")}, .timeout = 6000};
    // Here too the limit, 65000, lies well above the timeout of 10000 that is sent.
    const ServiceCheckParams check{.proxyName = QStringLiteral("P"), .names = {QStringLiteral("n")}, .timeout = 10000};
    SetupParams setup{.testUrl = QStringLiteral("u"), .skipCertVerify = true};
    setup.selectedMap.insert(QStringLiteral("g"), QStringLiteral("p"));
    const UpdateParams update;
    // Computed from the object instead of written out, so its row checks that updateConfig passes
    // this JSON on unchanged, not what the JSON looks like.
    const QString updateJson = QString::fromStdString(update.toJson().dump());
    // Doubles as a marker: a row with this result is compared by its start only, whatever error
    // text follows.
    const QString typeFailure = QStringLiteral("failed: ");

    // Null is treated by operation. Status calls give false, counts 0, and traffic, proxies and
    // several lists an empty value; optional results such as a delay or memory stats give none.
    // Where the caller needs a real answer, as in validateConfig, compileRuleSet or changeProxy,
    // null raises no_response, and getConfig raises its own empty_result.
    const struct
    {
        // JSON text, so "null" is a JSON null and a text answer needs its own quotes. Answers that
        // match the request item by item must have its length: two results for three proxies raise
        // no_response. Within such a list, validateProxies reads null as an empty text but fails
        // on a number.
        const char *answer;
        Call call;
        // The word "default" stands where an operation passes no limit of its own; asyncTestDelay,
        // outboundIp and serviceCheck pass a number.
        QString sent;
        // Bad items are not treated alike. convertProxies, getConnections and getExternalProviders
        // drop items that are not objects, while serviceCheck fails on them. decodeShareLinks
        // turns an item that is not a list into an empty list, so the results stay in line with
        // the links. Missing or null fields of traffic, memory stats and route snapshots read as
        // zero or empty, but an enum name must match exactly: "Domain" fails where "domain" is
        // read.
        QString result;
    } cases[] = {
        {"true", [&](auto &h) { return run(h.init(init)); }, R"(initClash {"home-dir":"/home","version":14} default boolean)", "true"},
        {"null", [&](auto &h) { return run(h.init(init)); }, R"(initClash {"home-dir":"/home","version":14} default boolean)", "false"},
        {"null", [](auto &h) { return run(h.isInit()); }, "getIsInit null default boolean", "false"},
        {"true", [](auto &h) { return run(h.forceGc()); }, "forceGc null default boolean", "true"},
        {R"("bad file")", [](auto &h) { return run(h.validateConfig("/p")); }, R"(validateConfig "/p" default text)", R"("bad file")"},
        {"null", [](auto &h) { return run(h.validateConfig("/p")); }, R"(validateConfig "/p" default text)", noResponse("validateConfig")},
        {R"("plain")", [](auto &h) { return run(h.decryptConfig("/p", "key")); }, R"(decryptConfig {"path":"/p","age-secret-key":"key"} default text)", R"("plain")"},
        {R"([null,"err",""])", [](auto &h) { return run(h.validateProxies({proxyNamed("a"), proxyNamed("b"), proxyNamed("c")})); },
         R"(validateProxies [{"name":"a","type":"socks5"},{"name":"b","type":"socks5"},{"name":"c","type":"socks5"}] default list)", R"(["", "err", ""])"},
        {R"(["",""])", [](auto &h) { return run(h.validateProxies({proxyNamed("a"), proxyNamed("b"), proxyNamed("c")})); },
         R"(validateProxies [{"name":"a","type":"socks5"},{"name":"b","type":"socks5"},{"name":"c","type":"socks5"}] default list)", noResponse("validateProxies")},
        {R"([1])", [](auto &h) { return run(h.validateProxies({proxyNamed("a")})); }, R"(validateProxies [{"name":"a","type":"socks5"}] default list)", typeFailure},
        {R"(["","unbalanced"])", [](auto &h) { return run(h.validateFilters({"a", "("})); }, R"(validateFilters ["a","("] default list)", R"(["", "unbalanced"])"},
        {"null", [](auto &h) { return run(h.validateFilters({"a"})); }, R"(validateFilters ["a"] default list)", noResponse("validateFilters")},
        {R"([{"name":"x"},1,"s"])", [](auto &h) { return run(h.convertProxies("/p")); }, R"(convertProxies "/p" default list)", "[{name: x}]"},
        {"null", [](auto &h) { return run(h.convertProxies("/p")); }, R"(convertProxies "/p" default list)", "[]"},
        {R"(["ss://x"])", [](auto &h) { return run(h.encodeShareLinks({proxyNamed("a")})); }, R"(encodeShareLinks [{"name":"a","type":"socks5"}] default list)", R"(["ss://x"])"},
        {"[]", [](auto &h) { return run(h.encodeShareLinks({proxyNamed("a")})); }, R"(encodeShareLinks [{"name":"a","type":"socks5"}] default list)", noResponse("encodeShareLinks")},
        {R"([[{"name":"a"},3],"x"])", [](auto &h) { return run(h.decodeShareLinks({"l1", "l2"})); }, R"(decodeShareLinks ["l1","l2"] default list)", "[[{name: a}], []]"},
        {R"([[]])", [](auto &h) { return run(h.decodeShareLinks({"l1", "l2"})); }, R"(decodeShareLinks ["l1","l2"] default list)", noResponse("decodeShareLinks")},
        {R"("")", [&](auto &h) { return run(h.updateConfig(update)); }, "updateConfig " + updateJson + " default text", R"("")"},
        {R"({"rule":["MATCH,DIRECT"]})", [](auto &h) { return run(h.getConfig("/c")); }, R"(getConfig "/c" default object)", "{rule: [MATCH,DIRECT]}"},
        {"null", [](auto &h) { return run(h.getConfig("/c")); }, R"(getConfig "/c" default object)", "CoreMethodException(empty_result, Core returned an empty config result, null)"},
        {R"("a\nb")", [](auto &h) { return run(h.dumpRuleSet("/r")); }, R"(dumpRuleSet "/r" default text)", "\"a\nb\""},
        {R"({"behavior":"domain","format":"mrs"})", [](auto &h) { return run(h.compileRuleSet("n", "u")); }, R"(compileRuleSet {"name":"n","url":"u"} default object)", "domain, mrs"},
        {R"({"behavior":"Domain","format":"mrs"})", [](auto &h) { return run(h.compileRuleSet("n", "")); }, R"(compileRuleSet {"name":"n","url":""} default object)", typeFailure},
        {"null", [](auto &h) { return run(h.compileRuleSet("n", "")); }, R"(compileRuleSet {"name":"n","url":""} default object)", noResponse("compileRuleSet")},
        {R"({"proxies":{"a":{"type":"Http"}},"all":["a"]})", [](auto &h) { return run(h.getProxies()); }, "getProxies null default object", "ProxiesData(proxies: {a: {type: Http}}, all: [a])"},
        {"null", [](auto &h) { return run(h.getProxies()); }, "getProxies null default object", "ProxiesData(proxies: {}, all: [])"},
        {R"({"proxies":{},"all":[1]})", [](auto &h) { return run(h.getProxies()); }, "getProxies null default object", typeFailure},
        {R"({"changed":true})", [&](auto &h) { return run(h.changeProxy(change)); }, R"(changeProxy {"group-name":"g","proxy-name":"p"} default object)", "ChangeProxyResult(message: , changed: true)"},
        {"null", [&](auto &h) { return run(h.changeProxy(change)); }, R"(changeProxy {"group-name":"g","proxy-name":"p"} default object)", noResponse("changeProxy")},
        {R"({"up":1,"down":null})", [](auto &h) { return run(h.getTraffic(true)); }, "getTraffic true default object", "Traffic(up: 1, down: 0)"},
        {"null", [](auto &h) { return run(h.getTotalTraffic(false)); }, "getTotalTraffic false default object", "Traffic(up: 0, down: 0)"},
        {R"({"name":"P","url":"U","value":12})", [](auto &h) { return run(h.asyncTestDelay("U", "P")); },
         R"(asyncTestDelay {"proxy-name":"P","timeout":8000,"test-url":"U"} 30000 object)", "Delay(name: P, url: U, value: 12)"},
        {"null", [](auto &h) { return run(h.asyncTestDelay("U", "P")); }, R"(asyncTestDelay {"proxy-name":"P","timeout":8000,"test-url":"U"} 30000 object)", "none"},
        {"null", [&](auto &h) { return run(h.outboundIp(outbound)); }, R"(outboundIp {"proxy-name":"P","urls":["u"],"timeout":6000} 17000 object)", "none"},
        {"null", [&](auto &h) { return run(h.serviceCheck(check)); }, R"(serviceCheck {"proxy-name":"P","names":["n"],"timeout":10000} 65000 list)", "[]"},
        {"[1]", [&](auto &h) { return run(h.serviceCheck(check)); }, R"(serviceCheck {"proxy-name":"P","names":["n"],"timeout":10000} 65000 list)", typeFailure},
        {R"({"connections":null})", [](auto &h) { return run(h.getConnections()); }, "getConnections null default object", "[]"},
        {R"({"connections":[1,"x"]})", [](auto &h) { return run(h.getConnections()); }, "getConnections null default object", "[]"},
        {"3", [](auto &h) { return run(h.getConnectionCount()); }, "getConnectionCount null default integer", "3"},
        {"null", [](auto &h) { return run(h.getConnectionCount()); }, "getConnectionCount null default integer", "0"},
        {"null", [](auto &h) { return run(h.closeConnections()); }, "closeConnections null default boolean", "false"},
        {"true", [](auto &h) { return run(h.resetConnections()); }, "resetConnections null default boolean", "true"},
        {"true", [](auto &h) { return run(h.closeConnection("c1")); }, R"(closeConnection "c1" default boolean)", "true"},
        {R"([1,"x"])", [](auto &h) { return run(h.getExternalProviders()); }, "getExternalProviders null default list", "[]"},
        {"null", [](auto &h) { return run(h.getExternalProvider("n")); }, R"(getExternalProvider "n" default object)", "none"},
        {R"("")", [](auto &h) { return run(h.updateGeoData("MMDB")); }, R"(updateGeoData "MMDB" default text)", R"("")"},
        {"null", [](auto &h) { return run(h.updateExternalProvider("n")); }, R"(updateExternalProvider "n" default text)", noResponse("updateExternalProvider")},
        {R"("")", [](auto &h) { return run(h.sideLoadExternalProvider("data", "n")); }, R"(sideLoadExternalProvider {"providerName":"n","data":"data"} default text)", R"("")"},
        {"null", [](auto &h) { return run(h.startListener()); }, "startListener null default boolean", "false"},
        {"true", [](auto &h) { return run(h.stopListener()); }, "stopListener null default boolean", "true"},
        {R"({"rss":1,"heapIdle":null})", [](auto &h) { return run(h.getMemoryStats()); }, "getMemoryStats null default object",
         "CoreMemoryStats(rss: 1, heapInuse: 0, heapIdle: 0, stackInuse: 0, runtimeOther: 0)"},
        {"null", [](auto &h) { return run(h.getMemoryStats()); }, "getMemoryStats null default object", "none"},
        {"true", [](auto &h) { return run(h.crash()); }, "crash null default boolean", "true"},
        {R"("")", [&](auto &h) { return run(h.setupConfig(setup)); }, R"(setupConfig {"selected-map":{"g":"p"},"test-url":"u","skip-cert-verify":true} default text)", R"("")"},
        {R"("gone")", [](auto &h) { return run(h.clearEffect(7)); }, "clearEffect 7 default text", R"("gone")"},
        {R"({"core-epoch":2,"picks-version":null,"picks":null})", [](auto &h) { return run(h.watchRoute(true)); }, "watchRoute true default object",
         "RouteSnapshot(coreEpoch: 2, picksVersion: 0, picks: {})"},
        {"null", [](auto &h) { return run(h.watchRoute(false)); }, "watchRoute false default object", "none"},
    };
    for (const auto &c : cases) {
        // A new core for each row, so that `sent` holds the calls of this row alone.
        FakeCoreHandler core;
        // The answer has to be in place before the operation runs.
        core.answer(c.answer);
        const QString result = c.call(core);
        // Comparing with a list of one line also proves that the operation sends exactly one call,
        // even in rows where reading the answer then fails.
        EXPECT_EQ(core.sent, QStringList{c.sent});
        if (c.result == typeFailure)
            EXPECT_TRUE(result.startsWith(typeFailure)) << c.sent.toStdString() << " gave " << result.toStdString();
        else
            EXPECT_EQ(result, c.result) << c.sent.toStdString();
    }
}

// isInit and getProxies both turn a null answer into a default value, which makes them good
// probes: a raised failure must still reach the caller and not become false or an empty result.
TEST(CoreHandlerInterfaceTest, ChannelFailuresAndCoreErrorsPropagate)
{
    // One failure comes from the channel and one carries an error code from the core; both must
    // pass through unchanged.
    const std::exception_ptr failures[] = {
        coretest::transportFailure(),
        std::make_exception_ptr(CoreMethodException(QStringLiteral("config_invalid"), QStringLiteral("bad"))),
    };
    for (const std::exception_ptr &failure : failures) {
        // Taken from the exception itself, so the comparison covers its whole text without
        // spelling it out here.
        const QString expected = coretest::failureText(failure);
        FakeCoreHandler core;
        core.fail(failure);
        EXPECT_EQ(run(core.isInit()), expected);
        // Set again for the second call, so the check does not depend on whether the fake keeps a
        // failure after using it.
        core.fail(failure);
        EXPECT_EQ(run(core.getProxies()), expected);
    }
}

// A long list of connections is read on a worker, by the same rule as a
// short one: the objects in order, other items dropped.
TEST(CoreHandlerInterfaceTest, ALongConnectionListReadsAsAShortOne)
{
    // One short and one long list; the length at which reading moves to a worker is not fixed by
    // this test.
    for (const int count : {3, 600}) {
        Json connections = Json::array();
        for (int i = 0; i < count; ++i) {
            // Each object is followed by a bare number, so the array has twice `count` items, 1200
            // for 600, and half of them must be dropped. The id and upload both carry the index,
            // which exposes an item that is lost, repeated or out of place.
            connections.push_back(
                TrackerInfo{.id = QStringLiteral("c%1").arg(i), .upload = i, .start = QDateTime::fromSecsSinceEpoch(i)}
                    .toJson());
            connections.push_back(i);
        }
        const std::string answer = Json{{"connections", connections}}.dump();
        FakeCoreHandler core;
        // `answer` is declared before `core` and so outlives it, which keeps this pointer valid
        // for as long as the core exists.
        core.answer(answer.c_str());
        // Takes the list itself and not its text, so that single fields can be compared.
        const QList<TrackerInfo> read = awaitTask(core.getConnections());
        // Ends the test on a wrong size, because the loop below would otherwise index past the end
        // of a shorter list.
        ASSERT_EQ(read.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(read[i].id, QStringLiteral("c%1").arg(i));
            EXPECT_EQ(read[i].upload, i);
        }
    }
}

// resetTraffic, startLog and stopLog never raise: a core that is not there
// is logged at debug, anything else at warning.
TEST(CoreHandlerInterfaceTest, UnobservedMethodsLogTheirFailures)
{
    using Unobserved = QCoro::Task<> (CoreHandlerInterface::*)();
    const struct
    {
        // A pointer to member lets one loop call each method on a fresh core.
        Unobserved call;
        const char *method;
        // Null means the call succeeds, in which case nothing may be logged.
        std::exception_ptr failure;
        QString logged;
    } cases[] = {
        {&CoreHandlerInterface::resetTraffic, "resetTraffic", nullptr, {}},
        {&CoreHandlerInterface::startLog, "startLog", coretest::transportFailure(),
         "debug: [APP] startLog failed: CoreMethodException(transport_error, Core transport failed, null)"},
        {&CoreHandlerInterface::stopLog, "stopLog",
         std::make_exception_ptr(CoreMethodException(QStringLiteral("busy"), QStringLiteral("later"))),
         "warning: [APP] stopLog failed: CoreMethodException(busy, later, null)"},
    };
    for (const auto &c : cases) {
        // A new log for each row, so a line from one method is not counted for the next.
        LevelLog log;
        FakeCoreHandler core;
        if (c.failure)
            core.fail(c.failure);
        // The outcome is "done" in the failing rows as well: the exception is caught inside the
        // method. The inner parentheses are required, because a call binds more tightly than the
        // member pointer operator.
        EXPECT_EQ(run((core.*c.call)()), QStringLiteral("done"));
        // The answer type "any" shows that these calls ask for no particular form of answer.
        EXPECT_EQ(core.sent, QStringList{QStringLiteral("%1 null default any").arg(QLatin1String(c.method))});
        // The whole log is compared, so both the level and the absence of other lines are checked:
        // transport_error gives debug, busy gives warning. An empty expectation has to become an
        // empty list, since a list holding one empty string would not equal it.
        EXPECT_EQ(log.lines(), c.logged.isEmpty() ? QStringList() : QStringList{c.logged});
    }
}
