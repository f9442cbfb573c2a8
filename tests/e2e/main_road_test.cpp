// The installed program end to end: `larkmoor` of the test build, installed
// with the stand-in core and the native support library, runs as a child in
// a private home and is driven over its test-control socket. A local HTTP
// server serves the subscription and the target page; an HTTP proxy of the
// test's own is the upstream "up" behind the core.

#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/e2e/tunnel_proxy.h"
#include "tests/support/reserved_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>

namespace mainroadtest {

using e2e::waitUntil;

using nlohmann::json;

// The test build's program, installed once per test run.
QString installedProgram()
{
    static const QString program = e2e::installTestBuild(QStringLiteral(LARKMOOR_BUILD_DIR "/e2e-install"));
    return program;
}

// One run of the program in the test's private home.
class Larkmoor
{
public:
    Larkmoor(const QProcessEnvironment &environment, QString controlPath, bool underXvfb = false,
             QStringList arguments = {})
        : _controlPath(std::move(controlPath))
    {
        QProcessEnvironment env = environment;
        if (!_controlPath.isEmpty())
            env.insert(QStringLiteral("LARKMOOR_TEST_CONTROL"), _controlPath);
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        // A group of its own, so that ending a run ends all of it: xvfb-run,
        // its server, the program and its core.
        _process.setChildProcessModifier([] { ::setsid(); });
        QObject::connect(&_process, &QProcess::readyRead, [this] { _output += _process.readAll(); });
        const QString xvfb = underXvfb ? QStandardPaths::findExecutable(QStringLiteral("xvfb-run")) : QString();
        if (!xvfb.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            _process.setProcessEnvironment(env);
            _process.start(xvfb, QStringList{QStringLiteral("-a"), installedProgram()} + arguments);
        } else {
            _process.start(installedProgram(), arguments);
        }
    }

    ~Larkmoor()
    {
        if (_process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(_process.processId()), SIGKILL);
            _process.waitForFinished(10000);
        }
    }

    [[nodiscard]] qint64 pid() const { return _process.processId(); }
    [[nodiscard]] bool running() const { return _process.state() != QProcess::NotRunning; }
    [[nodiscard]] QByteArray output()
    {
        _output += _process.readAll();
        return _output;
    }

    [[nodiscard]] bool waitForExit()
    {
        return waitUntil([this] { return _process.state() == QProcess::NotRunning; });
    }
    // Waits for `done`; false at once when the program ended first.
    [[nodiscard]] bool waitFor(const std::function<bool()> &done)
    {
        bool met = false;
        waitUntil([&] { return (met = done()) || !running(); });
        return met;
    }

    [[nodiscard]] int exitCode() const
    {
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    void terminate() { ::kill(pid_t(_process.processId()), SIGTERM); }

    // Commands over the control socket; none answers once the program ended.
    std::optional<json> command(const json &request) { return _control.command(request); }
    json value(const json &request, QString *error = nullptr) { return _control.value(request, error); }
    json read(const char *cell) { return _control.read(cell); }
    // The ordered steps; the step after the home page's first paint is left
    // out, as its place among them follows the frame.
    [[nodiscard]] QStringList trace()
    {
        QStringList steps = _control.trace();
        steps.removeAll(QStringLiteral("homePainted"));
        return steps;
    }
    [[nodiscard]] QStringList fullTrace() { return _control.trace(); }
    QString call(const char *action, json arguments, json *result = nullptr)
    {
        return _control.call(action, std::move(arguments), result);
    }

private:
    QString _controlPath;
    QProcess _process;
    QByteArray _output;
    e2e::ControlClient _control{_controlPath, [this] { return running(); }};
};

// The living children of `pid` named `name`.
QList<qint64> childrenNamed(qint64 pid, const QByteArray &name)
{
    return e2e::processesWhere([&](const e2e::ProcessStat &stat) { return stat.parent == pid && stat.name == name; });
}

QByteArray commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The steps before the disclaimer, in their order: the entry point's, the
// bootstrap's before the first frame, the root's after it, and those of the
// attach step up to the consent.
const QStringList stepsToDisclaimer = {
    QStringLiteral("TenlowLib.init"),
    QStringLiteral("System.init"),
    QStringLiteral("Bootstrap.init"),
    QStringLiteral("appEnv"),
    QStringLiteral("_initDynamicColor"),
    QStringLiteral("_claimDataDirectory"),
    QStringLiteral("packageInfo"),
    QStringLiteral("Migration.run"),
    QStringLiteral("BootGuard.evaluate"),
    QStringLiteral("ensureControllerSecret"),
    QStringLiteral("brightness"),
    QStringLiteral("container"),
    QStringLiteral("dynamicColor"),
    QStringLiteral("profiles"),
    QStringLiteral("AppLocalizations.load"),
    QStringLiteral("Window.init"),
    QStringLiteral("installHttp"),
    QStringLiteral("Application"),
    QStringLiteral("rootMounted"),
    QStringLiteral("Bootstrap.attach"),
    QStringLiteral("_initApp"),
    QStringLiteral("updateTray"),
    QStringLiteral("updateAutoLaunch"),
    QStringLiteral("windowVisibility"),
    QStringLiteral("_handleFailedPreference"),
    QStringLiteral("_handlerDisclaimer"),
};

// The rest once the consent is given; what goes online starts first.
const QStringList stepsAfterDisclaimer = {
    QStringLiteral("autoUpdateProfiles"),
    QStringLiteral("autoCheckUpdate"),
    QStringLiteral("_showCrashRecoveryTip"),
    QStringLiteral("startCore"),
    QStringLiteral("initStatus"),
    QStringLiteral("initProvider"),
    QStringLiteral("autoUpdateResources"),
    QStringLiteral("refreshLocationPermissions"),
    QStringLiteral("attached"),
    QStringLiteral("autoUpdateTimer"),
};

const QByteArray pageBody = "the page behind the main road\n";

class MainRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(installedProgram().isEmpty()) << "cmake --install of the test build failed";
        ASSERT_TRUE(_home.isValid());
        const QString home = _home.path();
        for (const char *dir : {"/.local/share/Larkmoor", "/.config", "/.cache", "/runtime", "/Downloads"})
            ASSERT_TRUE(QDir().mkpath(home + QLatin1String(dir)));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("HOME"), home);
        _env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        _env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        _env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        _env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A session bus that does not exist: nothing reaches the user's
        // keyring or desktop, and none is launched.
        _env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home
                                                                     + QStringLiteral("/no-session-bus"));
        _env.remove(QStringLiteral("DISPLAY"));
        _env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        _env.remove(QStringLiteral("LARKMOOR_TENLOW_LIBRARY"));
        for (const char *proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                                  "no_proxy", "NO_PROXY"})
            _env.remove(QLatin1String(proxy));

        _mixedPort = testenv::reservedPort();
        ASSERT_NE(_mixedPort, 0);
        ASSERT_TRUE(_proxy.listen(QHostAddress::LocalHost, 0));
        _origin.setHandler([this](const ReceivedRequest &request) { return serve(request); });
        ASSERT_TRUE(_origin.start());
        // The listener on a port of its own and the update check asking the
        // local server (which has no release), so the test sees when it goes
        // out; nothing else set.
        json settings = {{"patchClashConfig", {{"mixed-port", _mixedPort}}},
                         {"lookupEndpoints", {{"releaseHost", _origin.url(QString()).toStdString()}}}};
        json store = {{"config", settings.dump()}, {"version", 1}};
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(QByteArray::fromStdString(store.dump()));
        preferences.close();
    }

    [[nodiscard]] bool originSaw(const QByteArray &target) const
    {
        for (const ReceivedRequest &request : _origin.requests())
            if (request.target == target)
                return true;
        return false;
    }

    [[nodiscard]] QString dataDir() const { return _home.path() + QStringLiteral("/.local/share/Larkmoor"); }
    [[nodiscard]] QString controlPath(const char *name) const
    {
        return _home.path() + QStringLiteral("/runtime/") + QLatin1String(name);
    }

    [[nodiscard]] QByteArray subscription() const
    {
        return e2e::upstreamSubscription(_proxy.serverPort(), _origin.url(QStringLiteral("/generate_204")));
    }

    TestReply serve(const ReceivedRequest &request)
    {
        TestReply reply;
        if (request.target == "/sub") {
            reply.headers.append(qMakePair(QByteArray("content-disposition"), QByteArray("attachment; filename=road.yaml")));
            reply.body = subscription();
        } else if (request.target == "/page") {
            reply.body = pageBody;
        } else if (request.target == "/generate_204") {
            reply.status = 204;
        } else {
            reply.status = 404;
        }
        return reply;
    }

    // Fetches the page through the core's listener with curl.
    [[nodiscard]] std::pair<int, QByteArray> curlThroughCore()
    {
        QProcess curl;
        QProcessEnvironment env = _env;
        curl.setProcessEnvironment(env);
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                            QStringLiteral("-x"),
                                            QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                                            _origin.url(QStringLiteral("/page"))});
        if (!waitUntil([&curl] { return curl.state() == QProcess::NotRunning; }))
            return {-1, {}};
        return {curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1, curl.readAllStandardOutput()};
    }

    QTemporaryDir _home{QDir::tempPath() + QStringLiteral("/lm-road-XXXXXX")};
    QProcessEnvironment _env;
    quint16 _mixedPort = 0;
    e2e::TunnelProxy _proxy{"/page"};
    TestHttpServer _origin;
};

TEST_F(MainRoad, startsInOrderAndASecondCopyLeavesQuietly)
{
    Larkmoor first(_env, controlPath("control"));
    ASSERT_TRUE(first.waitFor([&] { return first.trace().contains(QStringLiteral("_handlerDisclaimer")); }))
        << first.output().constData();
    EXPECT_EQ(first.trace(), stepsToDisclaimer);
    // The home page paints under the consent page, after the root's first frame.
    ASSERT_TRUE(first.waitFor([&] { return first.fullTrace().contains(QStringLiteral("homePainted")); }))
        << first.output().constData();
    const QStringList steps = first.fullTrace();
    EXPECT_GT(steps.indexOf(QStringLiteral("homePainted")), steps.indexOf(QStringLiteral("Application")));
    EXPECT_EQ(steps.count(QStringLiteral("homePainted")), 1);
    EXPECT_TRUE(childrenNamed(first.pid(), "BrannockCore").isEmpty());
    EXPECT_TRUE(_origin.requests().isEmpty()) << "nothing goes online before the consent";

    // The control socket is the owner's alone and takes only its commands.
    EXPECT_EQ(QFile::permissions(controlPath("control"))
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    const struct
    {
        json request;
        const char *error;
    } refused[] = {
        {{{"command", "eval"}}, "no such command"},
        {{{"command", "read"}, {"cell", "config"}}, "no such cell"},
        {{{"command", "call"}, {"action", "handleExit"}}, "no such action: handleExit"},
        {{{"command", "call"}, {"action", "setRunning"}, {"arguments", {"yes"}}}, "argument 0 must be true or false"},
    };
    for (const auto &entry : refused) {
        QString error;
        first.value(entry.request, &error);
        EXPECT_EQ(error, QLatin1String(entry.error)) << entry.request.dump();
    }

    // The second copy finds the data directory taken: no window, no core.
    Larkmoor second(_env, QString());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray said = second.output();
    EXPECT_TRUE(said.contains("[APP] another instance owns the data directory, exiting")) << said.constData();
    EXPECT_TRUE(said.contains("start-up step _claimDataDirectory")) << said.constData();
    EXPECT_FALSE(said.contains("start-up step Window.init")) << said.constData();
    EXPECT_FALSE(said.contains("start-up step Application")) << said.constData();
    EXPECT_FALSE(said.contains("start-up step startCore")) << said.constData();
    EXPECT_FALSE(said.contains("did not answer the request to show its window")) << said.constData();
    EXPECT_TRUE(first.running());
    // Before leaving it asked the first copy, over the link socket, to show its window.
    EXPECT_TRUE(first.waitFor([&] { return first.output().contains("[APP] a second copy asked to show the window"); }))
        << first.output().constData();

    // SIGTERM while the consent waits: the ordered exit, code 0.
    first.terminate();
    ASSERT_TRUE(first.waitForExit()) << first.output().constData();
    EXPECT_EQ(first.exitCode(), 0) << first.output().constData();
}

TEST_F(MainRoad, aSecondCopyStartedWithALinkHandsItToTheRunningOne)
{
    Larkmoor first(_env, controlPath("control"));
    ASSERT_TRUE(first.waitFor([&] { return first.trace().contains(QStringLiteral("_handlerDisclaimer")); }))
        << first.output().constData();

    // Handed over while the first copy still starts: it is held until the
    // root listens, after the consent.
    const QString link = QStringLiteral("clash://install-config?url=https%3A%2F%2Fsub.example%2Froad%3Ftoken%3Ds3cret");
    Larkmoor second(_env, QString(), false, {link});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray said = second.output();
    EXPECT_TRUE(said.contains("[APP] another instance owns the data directory, exiting")) << said.constData();
    EXPECT_FALSE(said.contains("start-up step Window.init")) << said.constData();
    EXPECT_FALSE(said.contains("did not take the link")) << said.constData();
    EXPECT_FALSE(first.output().contains("a second copy asked to show the window"));
    EXPECT_FALSE(first.output().contains("asking to add a profile")) << first.output().constData();

    ASSERT_TRUE(first.value({{"command", "disclaimer"}, {"agree", true}}).is_null());
    ASSERT_TRUE(first.waitFor([&] { return first.output().contains("[APP] asking to add a profile from "); }))
        << first.output().constData();
    const QByteArray output = first.output();
    EXPECT_TRUE(output.contains("[APP] onAppLink: clash://install-config?***")) << output.constData();
    EXPECT_FALSE(output.contains("s3cret")) << "the link's query stays out of the log";
    EXPECT_EQ(first.read("profiles"), json::array()) << "nothing is added before the answer";

    first.terminate();
    ASSERT_TRUE(first.waitForExit()) << first.output().constData();
    EXPECT_EQ(first.exitCode(), 0) << first.output().constData();
}

TEST_F(MainRoad, takesASubscriptionCarriesTrafficAndExitsInOrder)
{
    const QString url = _origin.url(QStringLiteral("/sub"));
    qint64 profileId = 0;
    {
        Larkmoor app(_env, controlPath("control"));
        ASSERT_TRUE(app.waitFor([&] { return app.trace().contains(QStringLiteral("_handlerDisclaimer")); }))
            << app.output().constData();
        ASSERT_TRUE(app.value({{"command", "disclaimer"}, {"agree", true}}).is_null());

        // The core: connected, one child on a socket in the private runtime folder.
        ASSERT_TRUE(app.waitFor([&] { return app.read("coreStatus") == "connected"; })) << app.output().constData();
        ASSERT_TRUE(app.waitFor([&] { return app.trace().endsWith(QStringLiteral("autoUpdateTimer")); }))
            << app.output().constData();
        EXPECT_EQ(app.trace(), stepsToDisclaimer + stepsAfterDisclaimer);
        ASSERT_TRUE(app.waitFor([&] { return originSaw("/app-latest.json"); })) << "the update check, once agreed";
        const QList<qint64> cores = childrenNamed(app.pid(), "BrannockCore");
        ASSERT_EQ(cores.size(), 1);
        const qint64 core = cores.first();
        EXPECT_TRUE(commandLineOf(core).contains(_env.value(QStringLiteral("XDG_RUNTIME_DIR")).toUtf8() + "/"));

        // The subscription becomes the current profile, labelled by the server.
        QString error = app.call("addProfileFromLink", {url.toStdString()});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const json profile = app.read("currentProfile");
        ASSERT_TRUE(profile.is_object()) << app.read("profiles").dump() << app.read("currentProfileId").dump();
        profileId = profile["id"].get<qint64>();
        EXPECT_EQ(profile["label"], "road.yaml");
        EXPECT_EQ(fileBytes(dataDir() + QStringLiteral("/profiles/%1.yaml").arg(profileId)), subscription());
        EXPECT_TRUE(QFile::exists(dataDir() + QStringLiteral("/config.yaml")));

        const auto proxyGroup = [&app]() -> json {
            for (const json &group : app.read("groups"))
                if (group.value("name", std::string()) == "Proxy")
                    return group;
            return json();
        };
        // The listener starts only on a configured core: the apply of the
        // new profile runs on after the download and ends with the groups.
        ASSERT_TRUE(app.waitFor([&] { return proxyGroup().is_object(); })) << app.read("groups").dump();

        // Running: the groups hold "Proxy" with DIRECT and up.
        json started;
        error = app.call("setRunning", {true}, &started);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << app.output().constData();
        EXPECT_EQ(started, true);
        ASSERT_TRUE(app.waitFor([&] { return proxyGroup().is_object(); })) << app.read("groups").dump();
        json members = json::array();
        const json group = proxyGroup();
        for (const json &proxy : group["all"])
            members.push_back(proxy.value("name", std::string()));
        EXPECT_EQ(members, json::array({"DIRECT", "up"}));

        // The selection is kept at once and reaches the core after the debounce.
        error = app.call("changeProxyDebounce", {"Proxy", "up"});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(app.read("currentProfile")["selectedMap"], json({{"Proxy", "up"}}));
        ASSERT_TRUE(app.waitFor([&] { return proxyGroup().value("now", std::string()) == "up"; }))
            << proxyGroup().dump();

        // Real traffic through the core and the upstream.
        const auto [code, body] = curlThroughCore();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(body, pageBody);
        EXPECT_EQ(_proxy.countedRequests(), 1);
        ASSERT_TRUE(app.waitFor([&] {
            for (const json &request : app.read("requests")) {
                const json chains = request.value("chains", json::array());
                if (std::find(chains.begin(), chains.end(), "up") != chains.end()
                    && std::find(chains.begin(), chains.end(), "Proxy") != chains.end())
                    return true;
            }
            return false;
        })) << app.read("requests").dump() << app.output().constData();
        ASSERT_TRUE(app.waitFor([&] { return app.read("totalTraffic").value("down", 0.0) >= double(pageBody.size()); }))
            << app.read("totalTraffic").dump();

        // A delay test of the group stores a delay for "up".
        error = app.call("delayTestPageGroup", {"Proxy"});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(app.waitFor([&] {
            const json byUrl = app.read("delays");
            for (const auto &[testUrl, delays] : byUrl.items())
                if (delays.contains("up") && delays["up"].is_number() && delays["up"].get<qint64>() > 0)
                    return true;
            return false;
        })) << app.read("delays").dump();

        // SIGTERM: the ordered exit, the core ended with it.
        app.terminate();
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/stat").arg(core)));
    }
    const json store = json::parse(fileBytes(dataDir() + QStringLiteral("/shared_preferences.json")).toStdString());
    const json config = json::parse(store["config"].get<std::string>());
    EXPECT_EQ(config["currentProfileId"], profileId);
    EXPECT_EQ(config["appSettingProps"]["acceptedDisclaimerVersion"], 1);

    // The next start asks no consent, applies the profile without starting
    // it, and the core has "up" chosen in "Proxy"; a quit request ends it.
    Larkmoor again(_env, controlPath("control2"), true);
    ASSERT_TRUE(again.waitFor([&] { return again.read("init") == true; })) << again.output().constData();
    QString error;
    again.value({{"command", "disclaimer"}, {"agree", true}}, &error);
    EXPECT_EQ(error, QStringLiteral("no disclaimer is open"));
    EXPECT_EQ(again.read("coreStatus"), "connected");
    EXPECT_TRUE(again.read("runTime").is_null());
    EXPECT_EQ(again.read("currentProfile")["selectedMap"], json({{"Proxy", "up"}}));
    ASSERT_TRUE(again.waitFor([&] {
        for (const json &group : again.read("groups"))
            if (group.value("name", std::string()) == "Proxy")
                return group.value("now", std::string()) == "up";
        return false;
    })) << again.read("groups").dump();
    ASSERT_TRUE(again.value({{"command", "quit"}}).is_null());
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.exitCode(), 0) << again.output().constData();
}

} // namespace mainroadtest
