// The built program's ordered exit on SIGTERM with connections held open
// through its mixed port, against the same exit with none, in the same run.
// A home with a subscription made current and the proxy started is seeded
// once over the test-control socket; each round starts the program on a copy
// of it (offscreen), opens N CONNECT tunnels to a local origin, waits until
// the origin holds them, sends SIGTERM and times the exit. Prints the median
// exit of each count, its ratio to the exit with none and to 200 ms.
//
//   exit_held_connections_bench [rounds] [held]     (defaults: 5, 2000)
#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace exitheldbench {

using nlohmann::json;

QString program()
{
    return QStringLiteral(LARKMOOR_RUNTIME_DIR "/larkmoor");
}

QString dataDirOf(const QString &home)
{
    return home + QStringLiteral("/.local/share/Larkmoor");
}

QProcessEnvironment environmentIn(const QString &home)
{
    QProcessEnvironment env;
    if (!e2e::prepareDesktopHome(home, env))
        return {};
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator entries(from, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        if (!info.isFile() || info.fileName().startsWith(QLatin1String("Brannock.")))
            continue;
        const QString target = to + path.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

// A subscription whose one group picks DIRECT, served while seeding.
TestReply subscription(const ReceivedRequest &request)
{
    TestReply reply;
    if (request.target != "/sub") {
        reply.status = 404;
        return reply;
    }
    reply.body = "proxies:\n"
                 "  - name: dead\n"
                 "    type: http\n"
                 "    server: 127.0.0.1\n"
                 "    port: 9\n"
                 "proxy-groups:\n"
                 "  - name: Proxy\n"
                 "    type: select\n"
                 "    proxies: [DIRECT, dead]\n"
                 "rules:\n"
                 "  - MATCH,Proxy\n";
    return reply;
}

// Seeds `home`: the statement agreed, the subscription added and applied,
// the proxy started (and started again at every start). Answers the mixed
// port, 0 on failure.
quint16 seed(const QString &home)
{
    TestHttpServer origin;
    origin.setHandler(subscription);
    if (!origin.start())
        return 0;
    const quint16 port = freePort();
    const QProcessEnvironment env = environmentIn(home);
    const json settings = {{"patchClashConfig", {{"mixed-port", port}}},
                           {"appSettingProps", {{"autoRun", true}}},
                           {"networkProps", {{"systemProxy", false}}},
                           {"lookupEndpoints", {{"releaseHost", origin.url(QString()).toStdString()}}}};
    QFile preferences(dataDirOf(home) + QStringLiteral("/shared_preferences.json"));
    if (!preferences.open(QIODevice::WriteOnly))
        return 0;
    preferences.write(QByteArray::fromStdString(json{{"config", settings.dump()}, {"version", 1}}.dump()));
    preferences.close();

    e2e::ControlledProgram app(program(), env);
    if (!app.waitFor([&] { return app.control.trace().contains(QStringLiteral("_handlerDisclaimer")); }) ||
        !app.control.value({{"command", "disclaimer"}, {"agree", true}}).is_null() ||
        !app.waitFor([&] { return app.control.trace().contains(QStringLiteral("attached")); }) ||
        !app.control.call("addProfileFromLink", {origin.url(QStringLiteral("/sub")).toStdString()}).isEmpty())
        return 0;
    const auto configured = [&app] {
        for (const json &group : app.control.read("groups"))
            if (group.value("name", std::string()) == "Proxy")
                return true;
        return false;
    };
    json started;
    if (!app.waitFor(configured) || !app.control.call("setRunning", {true}, &started).isEmpty() || started != true)
        return 0;
    ::kill(pid_t(app.pid()), SIGTERM);
    return app.waitForExit() && app.exitCode() == 0 ? port : 0;
}

// One start on a copy of the seeded home: `held` tunnels opened, SIGTERM,
// the milliseconds until the program ended (none on failure).
std::optional<double> exitWithHeld(const QString &seeded, quint16 port, int held)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/exit-held-XXXXXX"));
    if (!home.isValid() || !copyTree(dataDirOf(seeded), dataDirOf(home.path())))
        return std::nullopt;
    QTcpServer origin;
    if (!origin.listen(QHostAddress::LocalHost))
        return std::nullopt;
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QObject::connect(&origin, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = origin.nextPendingConnection())
            accepted.emplace_back(socket);
    });
    e2e::Program app(program(), environmentIn(home.path()));
    const bool listening = e2e::waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    });
    if (!listening) {
        std::fprintf(stderr, "the mixed port did not open\n");
        return std::nullopt;
    }
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    const QByteArray request = "CONNECT 127.0.0.1:" + QByteArray::number(origin.serverPort()) + " HTTP/1.1\r\n\r\n";
    // In batches: thousands of connects at once overflow the listen
    // backlogs, and the dropped ones wait seconds for a retry.
    constexpr int batch = 100;
    for (int i = 0; i < held; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, port);
        clients.back()->write(request);
        if ((i + 1) % batch == 0)
            e2e::waitUntil([&] { return int(accepted.size()) >= i + 1 - batch / 10; }, 2000);
    }
    // 95 % held is the case measured: a straggler may still retry.
    if (!e2e::waitUntil([&] { return int(accepted.size()) >= held * 95 / 100; })) {
        std::fprintf(stderr, "%d of %d tunnels were held\n", int(accepted.size()), held);
        return std::nullopt;
    }
    // The start-up's own work is over by now.
    e2e::waitUntil([] { return false; }, 1500);
    QElapsedTimer exit;
    exit.start();
    ::kill(pid_t(app.pid()), SIGTERM);
    if (!app.waitForExit() || app.exitCode() != 0) {
        std::fprintf(stderr, "the exit failed (code %d): %s\n", app.exitCode(), app.output().right(300).constData());
        return std::nullopt;
    }
    return double(exit.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace exitheldbench

int main(int argc, char **argv)
{
    using namespace exitheldbench;
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int held = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    QTemporaryDir seeded(QDir::tempPath() + QStringLiteral("/exit-held-seed-XXXXXX"));
    const quint16 port = seeded.isValid() ? seed(seeded.path()) : 0;
    if (port == 0) {
        std::fprintf(stderr, "exit_held_connections_bench: the home could not be seeded\n");
        return 1;
    }
    std::vector<double> none;
    std::vector<double> many;
    for (int round = 0; round < rounds; ++round) {
        // Side by side: both counts see the same machine state.
        const std::optional<double> a = exitWithHeld(seeded.path(), port, 0);
        const std::optional<double> b = exitWithHeld(seeded.path(), port, held);
        if (!a || !b) {
            std::fprintf(stderr, "exit_held_connections_bench: round %d failed\n", round);
            return 1;
        }
        none.push_back(*a);
        many.push_back(*b);
    }
    const double base = median(none);
    const double loaded = median(many);
    std::printf("exit_ms held=0: %.1f (%.2f of 200 ms)\n", base, base / 200);
    std::printf("exit_ms held=%d: %.1f (%.2f of 200 ms)\n", held, loaded, loaded / 200);
    std::printf("ratio_to_none: %.2f\n", base > 0 ? loaded / base : 0);
    return 0;
}
