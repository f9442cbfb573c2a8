// What a frame costs in the installed program under load, on a virtual X
// screen of its own (Xvfb with openbox), driven with real input (xdotool)
// and read through the test-control socket's frame trace:
//   - the Proxies page with a group of 10,000 proxies: switching to it from
//     the dashboard, and the re-read of the groups after a selection (tabs);
//   - the same group expanded in the list layout, then scrolled;
//   - the Connections page while the core holds thousands of live tunnels,
//     polling and scrolled, and the program's memory then against the same
//     page with none.
// For each case it prints the event loop's longest busy span, the p95 and
// longest repaint and the longest input-to-repaint, as ratios to a frame
// (16.7 ms).
//
//   frames_trace_bench [held] [tabs|list]
//                                 (held: 9900 by default, as each tunnel
//                                  takes two of the core's descriptors and
//                                  the machine allows a process 20,000;
//                                  tabs or list: only the cases of that
//                                  layout)
//   frames_trace_bench --hold-origin     (internal: the origin the tunnels
//                                  reach, a process of its own for its
//                                  descriptors; prints its port)
#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/e2e/x_desktop.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace framestrace {

using e2e::waitUntil;
using nlohmann::json;
using userroadtest::XDesktop;

constexpr double frameMs = 1000.0 / 60;
constexpr int bigGroupSize = 10000;

void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

QString installedProgram()
{
    return e2e::installTestBuild(QStringLiteral(LARKMOOR_BUILD_DIR "/frames-trace-install"));
}

// 10,000 proxies in the first group (so that its tab is the one open), and
// the group the rules use, which picks DIRECT.
QByteArray subscriptionBody()
{
    QByteArray body = "proxies:\n";
    for (int i = 0; i < bigGroupSize; ++i)
        body += "  - {name: Node " + QByteArray::number(i) + ", type: http, server: 127.0.0.1, port: 9}\n";
    body += "proxy-groups:\n  - name: Big\n    type: select\n    proxies:\n";
    for (int i = 0; i < bigGroupSize; ++i)
        body += "      - Node " + QByteArray::number(i) + "\n";
    body += "  - name: Proxy\n    type: select\n    proxies: [DIRECT, Big]\n"
            "rules:\n  - MATCH,Proxy\n";
    return body;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void printReading(const char *name, const json &reading)
{
    if (!reading.is_object()) {
        std::printf("%-22s no reading: %s\n", name, reading.dump().c_str());
        std::fflush(stdout);
        return;
    }
    const double busy = reading.value("longestBusyMs", 0.0);
    const double p95 = reading.value("paintP95Ms", 0.0);
    const double paintMax = reading.value("paintMaxMs", 0.0);
    const double input = reading.value("inputToPaintMaxMs", 0.0);
    std::printf("%-22s busy_max %6.1f ms (%.2f frames)  paint_p95 %5.1f ms (%.2f)  paint_max %5.1f ms (%.2f)  "
                "input_to_paint_max %6.1f ms (%.2f) over %d inputs  busy>16.7: %d  paints %d\n",
                name, busy, busy / frameMs, p95, p95 / frameMs, paintMax, paintMax / frameMs, input, input / frameMs,
                reading.value("inputs", 0), reading.value("busyOver16Ms", 0), reading.value("paints", 0));
    std::printf("%-22s longest busy spans: %s\n", "", reading.value("busyMs", json::array()).dump().c_str());
    std::fflush(stdout);
}

// One home and one desktop for the whole run; the program started on it.
class Run
{
public:
    bool prepare(QString &why)
    {
        _program = installedProgram();
        if (_program.isEmpty()) {
            why = QStringLiteral("cmake --install failed");
            return false;
        }
        QProcessEnvironment env;
        if (!_home.isValid() || !e2e::prepareDesktopHome(_home.path(), env)) {
            why = QStringLiteral("no home");
            return false;
        }
        _body = subscriptionBody();
        _origin.setHandler([this](const ReceivedRequest &request) {
            TestReply reply;
            if (request.target == "/sub")
                reply.body = _body;
            else
                reply.status = 404;
            return reply;
        });
        if (!_origin.start()) {
            why = QStringLiteral("no subscription server");
            return false;
        }
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        _mixedPort = probe.serverPort();
        probe.close();
        if (!_desktop.start(env, why))
            return false;
        _env = _desktop.environment();
        return true;
    }

    // The settings the first start reads, with the proxies page in tabs.
    bool writeSettings()
    {
        const json settings = {
            {"patchClashConfig", {{"mixed-port", _mixedPort}}},
            {"appSettingProps",
             {{"autoRun", true}, {"autoCheckUpdate", false}, {"dashboardWidgets", {"networkSpeed", "connections"}}}},
            {"networkProps", {{"systemProxy", false}}},
            {"lookupEndpoints", {{"releaseHost", _origin.url(QString()).toStdString()}}}};
        return writeStore({{"config", settings.dump()}, {"version", 1}});
    }

    // The settings as the program saved them, with the proxies page in
    // `layout` (the program is not running).
    bool setLayout(const char *layout)
    {
        QFile preferences(preferencesPath());
        if (!preferences.open(QIODevice::ReadOnly))
            return false;
        json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.value("config", json()).is_string())
            return false;
        json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        if (!config.is_object())
            return false;
        config["proxiesStyleProps"]["type"] = layout;
        store["config"] = config.dump();
        preferences.close();
        return writeStore(store);
    }

    // Starts the program; on the first start agrees, adds the subscription
    // and starts the proxy (which later starts repeat).
    bool start(QString &why)
    {
        app = std::make_unique<e2e::ControlledProgram>(_program, _env);
        auto &control = app->control;
        if (!_agreed) {
            if (!app->waitFor([&] { return control.trace().contains(QStringLiteral("_handlerDisclaimer")); }) ||
                !control.value({{"command", "disclaimer"}, {"agree", true}}).is_null()) {
                why = QStringLiteral("no consent page");
                return false;
            }
            _agreed = true;
            if (!app->waitFor([&] { return control.trace().contains(QStringLiteral("attached")); }) ||
                !control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()}).isEmpty()) {
                why = QStringLiteral("the subscription was not added");
                return false;
            }
        }
        const auto configured = [&] {
            for (const json &group : control.read("groups"))
                if (group.value("name", std::string()) == "Big" && group.value("all", json::array()).size() >= bigGroupSize)
                    return true;
            return false;
        };
        if (!app->waitFor(configured)) {
            why = QStringLiteral("the core never reported the big group");
            return false;
        }
        json started;
        if (_firstStart && (!control.call("setRunning", {true}, &started).isEmpty() || started != true)) {
            why = QStringLiteral("the proxy did not start");
            return false;
        }
        _firstStart = false;
        if (!app->waitFor([&] { return !control.read("runTime").is_null(); })) {
            why = QStringLiteral("the proxy is not running");
            return false;
        }
        if (!app->waitFor([&] { return control.settledRect(QStringLiteral("Proxies")).has_value(); })) {
            why = QStringLiteral("no sidebar");
            return false;
        }
        // The start-up's own work is over by now.
        pause(2000);
        return true;
    }

    bool stop()
    {
        if (!app)
            return true;
        ::kill(pid_t(app->pid()), SIGTERM);
        const bool ended = app->waitForExit();
        // The ordered exit ends with 0; a crash on the way out is a failure
        // of the run, not a number to print.
        const bool clean = ended && app->exitCode() == 0;
        if (!clean)
            std::fprintf(stderr, "frames_trace_bench: the exit failed (code %d)\n%s\n", ended ? app->exitCode() : -2,
                         app->output().right(3000).constData());
        app.reset();
        return clean;
    }

    // A click on the widget of object name `name` (a sidebar destination, a
    // dashboard card), then the trace of what follows until it has settled.
    json switchTo(const char *name)
    {
        const std::optional<QRect> place = app->control.settledRect(QLatin1String(name));
        if (!place)
            return json(std::string("no ") + name + " shown");
        pause(500);
        (void)app->control.value({{"command", "frames"}});
        (void)_desktop.click(place->center());
        pause(1500);
        return app->control.value({{"command", "frames"}});
    }

    // `steps` wheel notches over `at`, one every `everyMs`, traced.
    json scroll(QPoint at, int steps, int everyMs, int direction = 1)
    {
        (void)app->control.value({{"command", "frames"}});
        for (int i = 0; i < steps; ++i) {
            (void)_desktop.wheel(at, direction);
            pause(everyMs);
        }
        pause(300);
        return app->control.value({{"command", "frames"}});
    }

    std::unique_ptr<e2e::ControlledProgram> app;
    XDesktop _desktop;

private:
    QString preferencesPath() const
    {
        return _home.path() + QStringLiteral("/.local/share/Larkmoor/shared_preferences.json");
    }
    bool writeStore(const json &store)
    {
        QFile preferences(preferencesPath());
        if (!preferences.open(QIODevice::WriteOnly))
            return false;
        preferences.write(QByteArray::fromStdString(store.dump()));
        return preferences.flush();
    }

    QTemporaryDir _home{QDir::tempPath() + QStringLiteral("/lm-frames-XXXXXX")};
    QString _program;
    QProcessEnvironment _env;
    TestHttpServer _origin;
    QByteArray _body;
    quint16 _mixedPort = 0;
    bool _agreed = false;
    bool _firstStart = true;

public:
    [[nodiscard]] quint16 mixedPort() const { return _mixedPort; }
};

// The origin the tunnels reach: accepts and holds, prints its port.
int holdOrigin(QCoreApplication &)
{
    QTcpServer server;
    server.setMaxPendingConnections(1 << 16);
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            held.emplace_back(socket);
    });
    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// `held` CONNECT tunnels through the mixed port to `originPort`, opened in
// batches (thousands at once overflow the listen backlogs); false when
// fewer than 95 % came up.
bool openTunnels(std::vector<std::unique_ptr<QTcpSocket>> &clients, quint16 mixedPort, quint16 originPort, int held)
{
    const QByteArray request = "CONNECT 127.0.0.1:" + QByteArray::number(originPort) + " HTTP/1.1\r\n\r\n";
    int established = 0;
    constexpr int batch = 100;
    for (int i = 0; i < held; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = socket.get();
        QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw, &established] {
            if (raw->property("up").toBool())
                return;
            if (raw->readAll().contains(" 200")) {
                raw->setProperty("up", true);
                ++established;
            }
        });
        raw->connectToHost(QHostAddress::LocalHost, mixedPort);
        raw->write(request);
        clients.push_back(std::move(socket));
        if ((i + 1) % batch == 0)
            waitUntil([&] { return established >= i + 1 - batch / 10; }, 2000);
    }
    waitUntil([&] { return established >= held * 99 / 100; }, 20000);
    std::printf("tunnels held: %d of %d\n", established, held);
    return established >= held * 95 / 100;
}

} // namespace framestrace

int main(int argc, char **argv)
{
    using namespace framestrace;
    if (argc > 1 && std::string(argv[1]) == "--hold-origin") {
        QCoreApplication app(argc, argv);
        return holdOrigin(app);
    }
    QCoreApplication app(argc, argv);
    const int held = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9900;
    const std::string only = argc > 2 ? argv[2] : "";
    if (!XDesktop::missingPrograms().isEmpty()) {
        std::fprintf(stderr, "frames_trace_bench: not installed: %s\n",
                     qPrintable(XDesktop::missingPrograms().join(u' ')));
        return 1;
    }
    Run run;
    QString why;
    if (!run.prepare(why) || !run.writeSettings() || !run.start(why)) {
        std::fprintf(stderr, "frames_trace_bench: %s\n%s\n", qPrintable(why),
                     run.app ? run.app->output().right(3000).constData() : "");
        return 1;
    }
    auto &control = run.app->control;

    // The tabs: the page switch onto 10,000 cards, twice, and the re-read
    // after a selection.
    if (only != "list") {
    printReading("switch to proxies", run.switchTo("Proxies"));
    printReading("switch to dashboard", run.switchTo("Dashboard"));
    printReading("switch to proxies", run.switchTo("Proxies"));
    pause(500);
    (void)control.value({{"command", "frames"}});
    for (const char *proxy : {"Node 17", "Node 9000", "Node 4"}) {
        control.call("changeProxyDebounce", {"Big", proxy});
        pause(1200);
    }
    printReading("select and re-read", control.value({{"command", "frames"}}));
    }
    if (only == "tabs")
        return run.stop() ? 0 : 1;

    // The list: the group expanded by a click on its header, then scrolled.
    if (!run.stop() || !run.setLayout("list") || !run.start(why)) {
        std::fprintf(stderr, "frames_trace_bench: %s\n", qPrintable(why));
        return 1;
    }
    auto &listControl = run.app->control;
    printReading("switch to list", run.switchTo("Proxies"));
    const json header = listControl.value({{"command", "geometry"}, {"header", "Big"}});
    if (!header.is_object()) {
        std::fprintf(stderr, "frames_trace_bench: no header of the big group\n");
        return 1;
    }
    const QPoint headerAt(header.value("x", 0) + header.value("width", 0) / 2,
                          header.value("y", 0) + header.value("height", 0) / 2);
    pause(500);
    (void)listControl.value({{"command", "frames"}});
    (void)run._desktop.click(headerAt);
    pause(2000);
    printReading("expand 10,000", listControl.value({{"command", "frames"}}));
    const QPoint below(headerAt.x(), headerAt.y() + 200);
    printReading("scroll 10,000", run.scroll(below, 30, 120));

    // The connections page with none, then with `held` live tunnels.
    printReading("switch to dashboard", run.switchTo("Dashboard"));
    printReading("open connections", run.switchTo("connections"));
    pause(3000);
    printReading("polling, none", listControl.value({{"command", "frames"}}));
    const qint64 rssNone = residentKiB(run.app->pid());

    QProcess origin;
    origin.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-origin")});
    if (!origin.waitForReadyRead(10000)) {
        std::fprintf(stderr, "frames_trace_bench: the origin did not start\n");
        return 1;
    }
    const quint16 originPort = quint16(origin.readLine().trimmed().toUInt());
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    if (!openTunnels(clients, run.mixedPort(), originPort, held)) {
        std::fprintf(stderr, "frames_trace_bench: the tunnels did not come up\n");
        return 1;
    }
    // A few polls with every tunnel in them.
    pause(4000);
    (void)listControl.value({{"command", "frames"}});
    pause(6000);
    printReading("polling, held", listControl.value({{"command", "frames"}}));
    const json rows = listControl.value({{"command", "geometry"}, {"trackerRows", true}});
    if (!rows.is_array() || rows.empty()) {
        std::fprintf(stderr, "frames_trace_bench: no connection rows shown\n");
        return 1;
    }
    const QPoint listAt(rows[0].value("x", 0) + rows[0].value("width", 0) / 2,
                        rows[0].value("y", 0) + rows[0].value("height", 0) * 2);
    printReading("scroll, held", run.scroll(listAt, 40, 150));
    const qint64 rssHeld = residentKiB(run.app->pid());
    qint64 coreRss = 0;
    for (const qint64 core : run.app->coresSeen())
        coreRss = std::max(coreRss, residentKiB(core));
    std::printf("memory: %.1f MB with none, %.1f MB with %d held (%.2fx); the core %.1f MB\n", double(rssNone) / 1024,
                double(rssHeld) / 1024, held, rssNone > 0 ? double(rssHeld) / double(rssNone) : 0.0,
                double(coreRss) / 1024);
    clients.clear();
    origin.kill();
    origin.waitForFinished();
    return run.stop() ? 0 : 1;
}
