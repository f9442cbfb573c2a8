// End to end: curl through the core's mixed port to a local HTTP origin,
// DIRECT and through microsocks and tinyproxy (started here on free ports),
// chosen by the rules; the upstreams' own logs show the path taken.

#include "tests/external/brannock-core/core_harness.h"
#include "tests/external/brannock-core/local_servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QTcpSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace brannocktest {
namespace {

// Puts a local origin, two upstream proxies and the core together. A request goes from curl to the
// mixed port, through the rule that matches its host name, then straight to the origin or through
// microsocks or tinyproxy. Because each host name is bound to one rule, a test picks its path by
// picking a host.
class BrannockEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"curl", "microsocks", "tinyproxy"})
            ASSERT_FALSE(tool(QString::fromLatin1(name)).isEmpty())
                << name << " is missing: run scripts/install-deps.sh";
        origin.serve("/hello", "hello from the origin");
        // The port is chosen here and handed to the tool, since the core's configuration has to
        // name the same number later.
        socksPort = freePort();
        socks = std::make_unique<ToolProcess>(tool(QStringLiteral("microsocks")),
                                              QStringList{QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                                          QStringLiteral("-p"), QString::number(socksPort)});
        ASSERT_TRUE(socks->started());
        httpPort = freePort();
        tinyproxyLog = core.folder() + QStringLiteral("/tinyproxy.log");
        QFile conf(core.folder() + QStringLiteral("/tinyproxy.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // tinyproxy writes its log to a file in the core's folder; tinyproxySawOrigin reads it
        // there. Info level is needed for the connection lines it looks for.
        conf.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\nLogLevel Info\n"
                                  "PidFile \"%3/tinyproxy.pid\"\nMaxClients 20\nAllow 127.0.0.1\n")
                       .arg(httpPort)
                       .arg(tinyproxyLog, core.folder())
                       .toUtf8());
        // Closed before tinyproxy starts, so the configuration is complete on disk.
        conf.close();
        tinyproxy = std::make_unique<ToolProcess>(
            tool(QStringLiteral("tinyproxy")), QStringList{QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()});
        ASSERT_TRUE(tinyproxy->started());
        // A started process need not be accepting yet. Both upstreams must listen before the core
        // sends traffic to them, or the first request could fail.
        ASSERT_TRUE(waitListening(socksPort)) << "microsocks did not start";
        ASSERT_TRUE(waitListening(httpPort)) << "tinyproxy did not start";
        ASSERT_TRUE(core.waitConnected());
        core.init();
        // Must be set before config(), which writes the number into the YAML.
        mixedPort = freePort();
        ASSERT_EQ(core.setup(config()), QString());
        // Loading a configuration does not open the port by itself; startListener does, and the
        // wait below confirms it.
        ASSERT_EQ(core.result("startListener"), true);
        ASSERT_TRUE(waitListening(mixedPort));
    }

    // Builds the YAML from the ports chosen in SetUp. `extra` goes in at the end as further
    // top-level keys, so it must start at column zero and end its own lines.
    QString config(const QString &extra = {}) const
    {
        return QStringLiteral(R"(mixed-port: %1
mode: rule
hosts:
  direct.test: 127.0.0.1
  '+.socks.test': 127.0.0.1
  x-httpup-y.test: 127.0.0.1
  relay.test: 127.0.0.1
  blocked.test: 127.0.0.1
  pick.test: 127.0.0.1
proxies:
  - {name: via-socks, type: socks5, server: 127.0.0.1, port: %2}
  - {name: via-http, type: http, server: 127.0.0.1, port: %3}
  - {name: dead, type: socks5, server: 127.0.0.1, port: %4}
  - {name: exotic, type: vmess, server: 127.0.0.1, port: %2, uuid: 0b9ea3b2-4ac5-4e0a-9a50-3e0c7c4a2f11}
proxy-groups:
  - {name: Chain, type: relay, proxies: [via-socks, via-http]}
  - {name: Pick, type: select, proxies: [via-socks, via-http]}
rules:
  - DOMAIN,direct.test,DIRECT
  - DOMAIN-SUFFIX,socks.test,via-socks
  - DOMAIN-KEYWORD,httpup,via-http
  - DOMAIN,relay.test,Chain
  - DOMAIN,blocked.test,REJECT
  - DOMAIN,pick.test,Pick
  - DOMAIN,exotic.test,exotic
  - MATCH,DIRECT
%5)")
            .arg(mixedPort)
            .arg(socksPort)
            .arg(httpPort)
            .arg(closedPort)
            .arg(extra);
    }

    // Uses the origin's port with any host name, so the name alone decides which rule applies.
    QString url(const QString &host, const char *path = "/hello") const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(origin.port()).arg(QLatin1String(path));
    }

    // For a plain http URL curl sends the proxy an ordinary request with the full URL, so this
    // exercises the HTTP side of the mixed port.
    QStringList viaHttp() const { return {QStringLiteral("--proxy"), QStringLiteral("http://127.0.0.1:%1").arg(mixedPort)}; }
    QStringList viaSocks() const
    {
        // With --socks5-hostname curl passes the name on unresolved. Resolving it locally would
        // leave the core an address, and the domain rules could not match.
        return {QStringLiteral("--socks5-hostname"), QStringLiteral("127.0.0.1:%1").arg(mixedPort)};
    }

    // What the upstreams logged about connections to the origin.
    bool socksSawOrigin() { return socksOutput().contains(originTarget()); }
    bool tinyproxySawOrigin()
    {
        QFile log(tinyproxyLog);
        // Reads the log from the remembered offset and looks for a CONNECT line, because the core
        // opens a tunnel through an HTTP upstream even for plain http targets.
        return log.open(QIODevice::ReadOnly) && log.readAll().mid(_tinyproxySeen).contains("CONNECT " + originTarget());
    }
    QByteArray originTarget() const { return "127.0.0.1:" + QByteArray::number(origin.port()); }
    QByteArray socksOutput()
    {
        // Output is gathered over repeated calls, so a line split between two reads is still found
        // whole.
        _socksLog += socks->output();
        return _socksLog;
    }

    HttpOrigin origin;
    // Members are destroyed in reverse order: the tool processes go before the core, whose folder
    // holds tinyproxy's configuration and log.
    CoreHarness core;
    quint16 socksPort = 0;
    quint16 httpPort = 0;
    quint16 mixedPort = 0;
    // Picked like the other ports, but no server is started on it, so connections to it should be
    // refused.
    quint16 closedPort = freePort();
    QString tinyproxyLog;
    std::unique_ptr<ToolProcess> socks;
    std::unique_ptr<ToolProcess> tinyproxy;
    QByteArray _socksLog;
    qint64 _tinyproxySeen = 0; // tinyproxy's log before this offset is old
};

TEST_F(BrannockEndToEnd, RulesChooseDirectMicrosocksOrTinyproxy)
{
    struct Case
    {
        const char *name;
        QString host;
        bool socks;
        bool http;
    };
    const std::vector<Case> cases = {
        {"DOMAIN to DIRECT", QStringLiteral("direct.test"), false, false},
        {"DOMAIN-SUFFIX to microsocks", QStringLiteral("a.socks.test"), true, false},
        {"DOMAIN-KEYWORD to tinyproxy", QStringLiteral("x-httpup-y.test"), false, true},
    };
    for (const Case &c : cases) {
        // Runs each case through both kinds of inbound; the choice of upstream must not depend on
        // how the request came in.
        for (const QStringList &inbound : {viaHttp(), viaSocks()}) {
            // Remembers what the logs showed before the request, so an older entry is not held
            // against a case that should avoid that upstream.
            const bool socksBefore = socksSawOrigin();
            const bool httpBefore = tinyproxySawOrigin();
            const CurlResult r = curl(inbound + QStringList{url(c.host)});
            EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
            EXPECT_EQ(r.out, "hello from the origin") << c.name;
            // Log lines can arrive after curl has ended, so the expected ones are waited for. A
            // case that expects none passes through at once.
            pumpUntil([&] { return (!c.socks || socksSawOrigin()) && (!c.http || tinyproxySawOrigin()); });
            EXPECT_EQ(socksSawOrigin(), c.socks || socksBefore) << c.name;
            EXPECT_EQ(tinyproxySawOrigin(), c.http || httpBefore) << c.name;
            // Each case is judged on fresh upstream logs.
            _socksLog.clear();
            // The log file cannot be emptied while tinyproxy writes to it, so its current size
            // becomes the start of the next reading.
            _tinyproxySeen = QFileInfo(tinyproxyLog).size();
        }
    }
}

TEST_F(BrannockEndToEnd, NamesAreResolvedThroughHostsAndReportedAsDnsQueries)
{
    ASSERT_EQ(curl(viaHttp() + QStringList{url(QStringLiteral("direct.test"))}).exitCode, 0);
    // The event may have come in while curl ran or may still be on its way; waitEvent covers both.
    const Json query = core.waitEvent("dns", [](const Json &d) { return d["domain"] == "direct.test"; });
    ASSERT_TRUE(query.is_object());
    // The answer came from the hosts section of the configuration, and the event has to say so
    // while still reporting a normal NOERROR reply.
    EXPECT_EQ(query["upstream"], "hosts");
    EXPECT_EQ(query["answers"], Json::array({"127.0.0.1"}));
    EXPECT_EQ(query["rcode"], "NOERROR");
    EXPECT_EQ(query["initiator"], "direct");
    EXPECT_TRUE(query["time"].is_string() && query["type"].is_string() && query["delay"].is_number_integer());
}

TEST_F(BrannockEndToEnd, RejectRefusesOverBothInbounds)
{
    // The body goes to /dev/null, so standard output holds the status code alone and can be
    // compared as a whole.
    const CurlResult http = curl(viaHttp() + QStringList{QStringLiteral("--write-out"), QStringLiteral("%{http_code}"),
                                                         QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                                         url(QStringLiteral("blocked.test"))});
    EXPECT_EQ(http.out, "403");
    const CurlResult socks = curl(viaSocks() + QStringList{url(QStringLiteral("blocked.test"))});
    // A SOCKS refusal has no HTTP status to print, so curl's exit code is what shows it.
    EXPECT_NE(socks.exitCode, 0);
    // Covers both attempts: neither request got as far as the origin.
    EXPECT_EQ(origin.hits("/hello"), 0);
    // A refused request is reported as well, with REJECT as its whole chain.
    const Json request = core.waitEvent("request", [](const Json &d) { return d["chains"] == Json::array({"REJECT"}); });
    ASSERT_TRUE(request.is_object());
    EXPECT_EQ(request["metadata"]["host"], "blocked.test");
}

TEST_F(BrannockEndToEnd, RelayTunnelsThroughMicrosocksThenTinyproxy)
{
    // The group lists via-socks, then via-http: the stream enters microsocks, which connects to
    // tinyproxy's port, and tinyproxy connects to the origin.
    const CurlResult r = curl(viaHttp() + QStringList{url(QStringLiteral("relay.test"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "hello from the origin");
    // microsocks carried the stream to tinyproxy, which connected to the origin.
    EXPECT_TRUE(pumpUntil([&] { return socksOutput().contains("127.0.0.1:" + QByteArray::number(httpPort)); }))
        << socksOutput().toStdString();
    EXPECT_TRUE(tinyproxySawOrigin());
    const Json request = core.waitEvent("request", [](const Json &d) { return d["metadata"]["host"] == "relay.test"; });
    // The chain runs from the exit back to the group: the last hop first, then the hop before it,
    // then the group the rule named.
    EXPECT_EQ(request["chains"], Json::array({"via-http", "via-socks", "Chain"}));
}

TEST_F(BrannockEndToEnd, ALiveConnectionShowsWithItsChainAndItsBytesCount)
{
    // The origin keeps /hold open until release() is called, so the connection is still alive when
    // the core is asked about it.
    auto held = startCurl(viaHttp() + QStringList{QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                                  url(QStringLiteral("a.socks.test"), "/hold")});
    // Each check is a full request to the core, which pumps the event loop itself; such nesting
    // works because answers are matched by id.
    ASSERT_TRUE(pumpUntil([&] { return core.result("getConnectionCount") == 1; }, 10000));
    const Json answer = core.result("getConnections");
    // Has to stop the test on a mismatch, since element 0 is read next.
    ASSERT_EQ(answer["connections"].size(), 1u);
    const Json &c = answer["connections"][0];
    EXPECT_EQ(c["chains"], Json::array({"via-socks"}));
    // Rule type and payload are separate fields: the suffix socks.test matched the longer name
    // a.socks.test.
    EXPECT_EQ(c["rule"], "DOMAIN-SUFFIX");
    EXPECT_EQ(c["rulePayload"], "socks.test");
    EXPECT_EQ(c["metadata"]["host"], "a.socks.test");
    // The port is reported as text, hence the conversion.
    EXPECT_EQ(c["metadata"]["destinationPort"], std::to_string(origin.port()));
    EXPECT_EQ(c["metadata"]["network"], "tcp");
    EXPECT_TRUE(c["id"].is_string() && c["start"].is_string());
    origin.release();
    ASSERT_TRUE(pumpUntil([&] { return held->state() == QProcess::NotRunning; }));
    EXPECT_EQ(held->exitCode(), 0) << held->readAllStandardError().toStdString();
    // Totals are read after the connection has left the list, when no more bytes can be added to
    // it.
    ASSERT_TRUE(pumpUntil([&] { return core.result("getConnectionCount") == 0; }));
    const Json total = core.result("getTotalTraffic", false);
    // A lower bound, because the response head is counted on top of the body.
    EXPECT_GE(total["down"].get<qint64>(), HttpOrigin::holdSize);
    EXPECT_GT(total["up"].get<qint64>(), 0);
    // The proxied-only figures count it too: it left through microsocks.
    EXPECT_GE(core.result("getTotalTraffic", true)["down"].get<qint64>(), HttpOrigin::holdSize);
}

TEST_F(BrannockEndToEnd, DirectTrafficIsLeftOutOfTheProxiedTotals)
{
    ASSERT_EQ(curl(viaHttp() + QStringList{url(QStringLiteral("direct.test"))}).exitCode, 0);
    // Waits for the connection to close before the totals are compared.
    ASSERT_TRUE(pumpUntil([&] { return core.result("getConnectionCount") == 0; }));
    EXPECT_GT(core.result("getTotalTraffic", false)["down"].get<qint64>(), 0);
    // The argument true limits the figures to proxied traffic, and a DIRECT connection adds
    // nothing to them, though the line above shows it in the full total.
    EXPECT_EQ(core.result("getTotalTraffic", true)["down"], 0);
    core.result("resetTraffic");
    EXPECT_EQ(core.result("getTotalTraffic", false)["down"], 0);
}

TEST_F(BrannockEndToEnd, ClosingAConnectionEndsTheClientsTransfer)
{
    // direct.test goes out without an upstream, and /hold keeps the transfer unfinished, so curl
    // can end early just because the core closes the connection.
    auto held = startCurl(viaHttp() + QStringList{QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                                  url(QStringLiteral("direct.test"), "/hold")});
    ASSERT_TRUE(pumpUntil([&] { return core.result("getConnectionCount") == 1; }, 10000));
    const std::string id = core.result("getConnections")["connections"][0]["id"];
    EXPECT_EQ(core.result("closeConnection", id), true);
    ASSERT_TRUE(pumpUntil([&] { return held->state() == QProcess::NotRunning; }));
    EXPECT_NE(held->exitCode(), 0) << "the transfer was cut short";
    // The id is no longer known after the first close, so the same call now reports false and not
    // an error.
    EXPECT_EQ(core.result("closeConnection", id), false);
}

TEST_F(BrannockEndToEnd, TheSelectedMemberOfAGroupCarriesTheTraffic)
{
    // No member has been chosen yet, as setup was given an empty selected map, so the group uses
    // its first entry, via-socks.
    ASSERT_EQ(curl(viaHttp() + QStringList{url(QStringLiteral("pick.test"))}).exitCode, 0);
    EXPECT_TRUE(pumpUntil([&] { return socksSawOrigin(); }));
    EXPECT_FALSE(tinyproxySawOrigin());
    const Json changed = core.result("changeProxy", {{"group-name", "Pick"}, {"proxy-name", "via-http"}});
    // The answer holds an empty message and the changed flag; both are compared, so a change
    // reported along with a complaint would fail.
    EXPECT_EQ(changed, Json::parse(R"({"message":"","changed":true})"));
    ASSERT_EQ(curl(viaHttp() + QStringList{url(QStringLiteral("pick.test"))}).exitCode, 0);
    // New since the check above, which found the log without such a line, so the second request
    // went the other way.
    EXPECT_TRUE(tinyproxySawOrigin());
}

TEST_F(BrannockEndToEnd, AnUnsupportedProxyTypeIsUnreachable)
{
    // The configuration with this proxy was accepted in SetUp; the refusal comes when a connection
    // is tried. 502 sets it apart from the 403 of a REJECT rule.
    const CurlResult r = curl(viaHttp() + QStringList{QStringLiteral("--write-out"), QStringLiteral("%{http_code}"),
                                                      QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                                      url(QStringLiteral("exotic.test"))});
    EXPECT_EQ(r.out, "502");
    EXPECT_EQ(origin.hits("/hello"), 0);
}

// An origin whose one body goes out in the parts the test sends, so that
// what the core counts is checked against bytes the test knows rather than
// against the time they took.
class SteppedOrigin
{
public:
    // `size` is the body length announced to the client. Listening on port 0 lets the system
    // choose a free port, which port() reports.
    explicit SteppedOrigin(qint64 size)
        : _size(size)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                // The request head is read and the answer starts at once.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                // Sent as soon as a client connects, without waiting for the request.
                // Content-Length gives the full size, so the client keeps waiting while parts are
                // missing.
                const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(_size)
                                        + "\r\nConnection: close\r\n\r\n";
                socket->write(head);
                _total += head.size();
                // Keeps the most recent connection; the byte counts are not per connection, so the
                // class serves one download. The QPointer turns null if the socket is deleted.
                _socket = socket;
            }
        });
    }

    [[nodiscard]] quint16 port() const { return _server.serverPort(); }
    [[nodiscard]] bool connected() const { return _socket != nullptr; }
    // Every byte sent so far, the answer's head included.
    [[nodiscard]] qint64 total() const { return _total; }
    // Strictly less, so a part that would complete the body counts as not left. At least one byte
    // stays unsent and the transfer cannot end before finish().
    [[nodiscard]] bool bodyLeft(qint64 bytes) const { return _sent + bytes < _size; }
    // Sends `bytes` more of the body (no more than is left).
    void send(qint64 bytes)
    {
        // Clamped to the rest of the body, so the client never gets more than Content-Length
        // announced.
        const qint64 n = std::min(bytes, _size - _sent);
        _socket->write(QByteArray(qsizetype(n), 'x'));
        _sent += n;
        _total += n;
    }
    // Sends the rest in one piece; disconnectFromHost waits for pending data to be written before
    // it closes.
    void finish()
    {
        send(_size - _sent);
        _socket->disconnectFromHost();
    }

private:
    QTcpServer _server;
    QPointer<QTcpSocket> _socket;
    qint64 _size;
    qint64 _sent = 0;
    qint64 _total = 0;
};

// A download in parts: while bytes flow the connection's speed and the
// traffic speed rise above zero and never above what was sent, its bytes
// grow with each part, both speeds fall back to zero once the flow stops,
// and the request reported when it ends carries at least the body.
TEST_F(BrannockEndToEnd, ADownloadShowsItsSpeedWhileBytesFlowAndItsBytesWhenItEnds)
{
    // More parts than the waits below can send.
    constexpr qint64 part = 1024;
    // 16 MiB in parts of 1 KiB allows 16383 calls before bodyLeft() refuses, which is one short of
    // the full 16384.
    constexpr qint64 size = 16 * 1024 * 1024;
    SteppedOrigin origin(size);
    // Events up to here belong to SetUp; the search for the finished request starts after them.
    const size_t before = core.eventCount();
    auto download = startCurl(viaHttp() + QStringList{QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                                      QStringLiteral("http://direct.test:%1/parts").arg(origin.port())});
    ASSERT_TRUE(pumpUntil([&] { return origin.connected(); }));
    // The one connection the core holds: its bytes and speed.
    struct Reading
    {
        // The -1 remains when the core lists no connection, so a lost connection cannot be
        // mistaken for one at rest with speed 0.
        qint64 download = -1;
        qint64 speed = -1;
        qint64 traffic = -1;
    };
    // Assumes one open connection: with several, the last one listed would win.
    const auto read = [&] {
        Reading now;
        const Json connections = core.result("getConnections");
        for (const Json &c : connections["connections"]) {
            now.download = c["download"].get<qint64>();
            now.speed = c["downloadSpeed"].get<qint64>();
        }
        now.traffic = core.result("getTraffic", false)["down"].get<qint64>();
        return now;
    };

    // A part at a time until both speeds have shown the flow.
    bool connectionMoved = false;
    bool trafficMoved = false;
    qint64 lastBytes = -1;
    ASSERT_TRUE(pumpUntil([&] {
        // Gives up sending when one more part would complete the body; the condition then stays
        // false until the limit, and the message below is printed.
        if (!origin.bodyLeft(part))
            return false;
        // Sends before reading, so total() already includes bytes the core may not have seen. That
        // makes the upper bounds hold whatever the timing.
        origin.send(part);
        const Reading now = read();
        // lastBytes starts at -1, the same value a reading without a connection gives, so the
        // first round passes either way.
        EXPECT_GE(now.download, lastBytes) << "the bytes never shrink";
        EXPECT_LE(now.download, origin.total()) << "no more than was sent";
        EXPECT_LE(now.speed, origin.total()) << "no faster than what was sent";
        EXPECT_LE(now.traffic, origin.total()) << "no faster than what was sent";
        lastBytes = now.download;
        // Each flag stays set once raised, because the two speeds need not be above zero in the
        // same reading.
        connectionMoved = connectionMoved || now.speed > 0;
        trafficMoved = trafficMoved || now.traffic > 0;
        return connectionMoved && trafficMoved;
    })) << "the speeds never rose while " << origin.total() << " bytes went";

    // Nothing flows: every byte is counted, both speeds fall back to zero,
    // the connection stays.
    ASSERT_TRUE(pumpUntil([&] { return read().download == origin.total(); })) << "the core did not count the parts";
    // The speeds fall some time after the flow stops, hence the wait. A lost connection would read
    // -1 and not satisfy it.
    ASSERT_TRUE(pumpUntil([&] {
        const Reading now = read();
        return now.speed == 0 && now.traffic == 0;
    })) << "the speeds stayed above zero with nothing flowing";
    // The idle time must not have added to or reset the byte count.
    EXPECT_EQ(read().download, origin.total());

    origin.finish();
    ASSERT_TRUE(pumpUntil([&] { return download->state() == QProcess::NotRunning; }));
    EXPECT_EQ(download->exitCode(), 0) << download->readAllStandardError().constData();
    // The request event carries the final byte counts; it is searched from `before`, after the
    // client has finished.
    const Json request = core.waitEvent(
        "request", [](const Json &r) { return r["metadata"]["host"] == "direct.test"; }, 20000, before);
    ASSERT_TRUE(request.is_object());
    EXPECT_GE(request["download"].get<qint64>(), size);
    EXPECT_GT(request["upload"].get<qint64>(), 0) << "the request head went up";
    const std::vector<Json> requests = core.events("request");
    // Looks over all request events of this core. The test made a single request to direct.test,
    // so polling its state must not have produced more.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const Json &r) { return r["metadata"]["host"] == "direct.test"; }),
              1)
        << "one request per connection";
}

TEST_F(BrannockEndToEnd, DelayTestsGiveAValueThroughALiveUpstreamAndAFailureThroughAClosedPort)
{
    // An empty 204 answer gives the delay test something to fetch whose hits can be counted apart
    // from /hello.
    origin.serve("/generate_204", "", 204);
    struct Case
    {
        const char *proxy;
        bool value;
    };
    // Covers a single hop of each kind, the two-hop relay, no proxy at all, and a port where
    // nothing listens.
    for (const Case c : {Case{"via-socks", true}, Case{"via-http", true}, Case{"Chain", true}, Case{"DIRECT", true},
                         Case{"dead", false}}) {
        const Json delay = core.result("asyncTestDelay", {{"proxy-name", c.proxy},
                                                          {"timeout", 8000},
                                                          {"test-url", url(QStringLiteral("direct.test"), "/generate_204").toStdString()}});
        EXPECT_EQ(delay["name"], c.proxy);
        EXPECT_EQ(delay["url"], url(QStringLiteral("direct.test"), "/generate_204").toStdString());
        if (c.value)
            EXPECT_TRUE(delay["value"].is_number_integer() && delay["value"].get<int>() > 0) << c.proxy << delay.dump();
        else
            EXPECT_EQ(delay["value"], -2) << c.proxy << delay.dump();
    }
    // Five tests, of which the one through dead cannot arrive: four hits, so a test costs one
    // request at the origin.
    EXPECT_EQ(origin.hits("/generate_204"), 4);
    const Json proxies = core.result("getProxies");
    // The outcome of a delay test is kept with the proxy: the failure marks it as not alive, and a
    // success leaves one entry in its history.
    EXPECT_EQ(proxies["proxies"]["dead"]["alive"], false);
    EXPECT_EQ(proxies["proxies"]["via-socks"]["alive"], true);
    EXPECT_EQ(proxies["proxies"]["via-socks"]["history"].size(), 1u);
}

TEST_F(BrannockEndToEnd, CredentialsAreAskedForOnBothInbounds)
{
    // Loads the configuration again while the listener is running, on the same port and with the
    // credentials appended as an extra key.
    ASSERT_EQ(core.setup(config(QStringLiteral("authentication: ['user:s3cret']\n"))), QString());
    struct Case
    {
        const char *name;
        QStringList arguments;
        bool passes;
    };
    const QString http = QStringLiteral("http://127.0.0.1:%1").arg(mixedPort);
    const std::vector<Case> cases = {
        {"HTTP without credentials", {QStringLiteral("--proxy"), http}, false},
        {"HTTP with wrong credentials", {QStringLiteral("--proxy"), http, QStringLiteral("--proxy-user"), QStringLiteral("user:nope")}, false},
        {"HTTP with credentials", {QStringLiteral("--proxy"), http, QStringLiteral("--proxy-user"), QStringLiteral("user:s3cret")}, true},
        {"SOCKS5 without credentials", viaSocks(), false},
        {"SOCKS5 with credentials", {QStringLiteral("--socks5-hostname"), QStringLiteral("127.0.0.1:%1").arg(mixedPort),
                                     QStringLiteral("--proxy-user"), QStringLiteral("user:s3cret")}, true},
    };
    for (const Case &c : cases) {
        // With --fail curl exits with an error when the answer is an HTTP error status; without it
        // a refusal with a body would count as success.
        const CurlResult r = curl(c.arguments + QStringList{QStringLiteral("--fail"), url(QStringLiteral("direct.test"))});
        // Compares success with the expectation in both directions, so a case that gets through
        // without valid credentials fails as well.
        EXPECT_EQ(r.exitCode == 0, c.passes) << c.name << ": " << r.err.toStdString();
        if (c.passes) {
            EXPECT_EQ(r.out, "hello from the origin") << c.name;
        }
    }
}

TEST_F(BrannockEndToEnd, ModesOverrideTheRules)
{
    // blocked.test is under a REJECT rule but has a hosts entry, so in direct mode the request
    // reaches the origin.
    ASSERT_EQ(core.result("updateConfig", {{"mode", "direct"}}), "");
    ASSERT_EQ(curl(viaHttp() + QStringList{url(QStringLiteral("blocked.test"))}).exitCode, 0);
    ASSERT_EQ(core.result("updateConfig", {{"mode", "global"}}), "");
    // Global mode sends traffic to whatever the GLOBAL group has selected, so a member is chosen
    // before the request.
    EXPECT_EQ(core.result("changeProxy", {{"group-name", "GLOBAL"}, {"proxy-name", "via-socks"}})["changed"], true);
    ASSERT_EQ(curl(viaHttp() + QStringList{url(QStringLiteral("direct.test"))}).exitCode, 0);
    // By the rules direct.test would skip the upstreams, so its appearance in the microsocks log
    // shows that global mode took over.
    EXPECT_TRUE(pumpUntil([&] { return socksSawOrigin(); }));
}

} // namespace
} // namespace brannocktest
