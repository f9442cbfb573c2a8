#pragma once

// What the fault tests share: the built program in a private home with the
// stand-in core and a local subscription server, the readings of its state
// after a kill, and the counts the closing line prints.

#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/support/reserved_port.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

namespace faults {

using nlohmann::json;

// The kills of each series: LARKMOOR_FAULT_KILLS for a long run, else
// `fallback`, which keeps every shard within a minute.
inline int killsPerSeries(int fallback)
{
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("LARKMOOR_FAULT_KILLS", &ok);
    return ok && kills > 0 ? kills : fallback;
}

inline QString program()
{
    return QStringLiteral(LARKMOOR_RUNTIME_DIR "/larkmoor");
}

// The two bodies the server hands out: the first request of a link gets
// the first, every later one (an update) the next in turn.
inline const QByteArray subscription = "proxies:\n"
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
inline const QByteArray updatedSubscription = subscription + "  - DOMAIN,updated.example,DIRECT\n";

inline bool servedBody(const QByteArray &content)
{
    return content == subscription || content == updatedSubscription;
}

// A private home whose settings have the terms agreed, a port of its own
// and, unless `systemProxy`, the desktop's proxy left alone; `autoRun`
// starts the proxy at start. The program runs the system-proxy tool in its
// recording mode, logging to `proxyLog()`.
class FaultHome
{
public:
    struct Options
    {
        bool autoRun = false;
        bool systemProxy = false;
        QString base = testenv::homeDir();
    };

    FaultHome(const QString &origin, const Options &options)
        : _home(options.base + QStringLiteral("/faults-XXXXXX"))
    {
        if (!e2e::prepareDesktopHome(_home.path(), _env))
            return;
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        _env.insert(QStringLiteral("LARKMOOR_NETWORKSETUP_LOG"), proxyLog());
        _env.insert(QStringLiteral("LARKMOOR_NETWORKSETUP_SERVICES"), QStringLiteral("Desktop"));
        const json settings = {
            {"patchClashConfig", {{"mixed-port", testenv::reservedPort()}}},
            {"appSettingProps", {{"autoRun", options.autoRun}, {"acceptedDisclaimerVersion", 1}}},
            {"networkProps", {{"systemProxy", options.systemProxy}}},
            {"lookupEndpoints", {{"releaseHost", origin.toStdString()}}}};
        QFile preferences(preferencesPath());
        if (!preferences.open(QIODevice::WriteOnly))
            return;
        preferences.write(QByteArray::fromStdString(json{{"config", settings.dump()}, {"version", 1}}.dump()));
        _ready = true;
    }
    explicit FaultHome(const QString &origin)
        : FaultHome(origin, Options{})
    {
    }

    [[nodiscard]] bool ready() const { return _ready; }
    [[nodiscard]] const QProcessEnvironment &environment() const { return _env; }
    [[nodiscard]] QString path() const { return _home.path(); }
    [[nodiscard]] QString dataDir() const { return _home.path() + QStringLiteral("/.local/share/Larkmoor"); }
    [[nodiscard]] QString preferencesPath() const { return dataDir() + QStringLiteral("/shared_preferences.json"); }
    [[nodiscard]] QString proxyLog() const { return _home.path() + QStringLiteral("/networksetup.log"); }

    // The environment of a run killed at the `n`-th fsync or rename made
    // while the arm file exists (`after`: right after that call).
    [[nodiscard]] QProcessEnvironment killingAt(int n, bool after) const
    {
        QProcessEnvironment env = _env;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LARKMOOR_FAULT_SHIM));
        // The shim is loaded before the sanitizer's runtime.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
        env.insert(QStringLiteral("LARKMOOR_FAULT_ARM"), armPath());
        env.insert(QStringLiteral("LARKMOOR_FAULT_KILL_AT"), QString::number(n));
        if (after)
            env.insert(QStringLiteral("LARKMOOR_FAULT_KILL_AFTER"), QStringLiteral("1"));
        return env;
    }
    [[nodiscard]] QString armPath() const { return _home.path() + QStringLiteral("/armed"); }
    void arm(bool on) const
    {
        if (on) {
            QFile file(armPath());
            (void)file.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(armPath());
        }
    }

private:
    QTemporaryDir _home;
    QProcessEnvironment _env;
    bool _ready = false;
};

// The subscription server every test of a run shares.
class Origin
{
public:
    static Origin &get()
    {
        static const std::unique_ptr<Origin> made = std::make_unique<Origin>();
        return *made;
    }

    Origin()
    {
        _server.setHandler([this](const ReceivedRequest &request) {
            TestReply reply;
            if (!request.target.startsWith("/sub")) {
                reply.status = 404;
                return reply;
            }
            const int served = _served[request.target]++;
            reply.body = served % 2 == 0 ? subscription : updatedSubscription;
            return reply;
        });
        _started = _server.start();
    }

    [[nodiscard]] bool started() const { return _started; }
    [[nodiscard]] QString root() { return _server.url(QString()); }
    [[nodiscard]] QString link(int n) { return _server.url(QStringLiteral("/sub?n=%1").arg(n)); }

private:
    TestHttpServer _server;
    QHash<QByteArray, int> _served;
    bool _started = false;
};

inline std::atomic<int> totalKills{0};
inline std::atomic<int> totalStates{0};
inline std::atomic<int> totalLost{0};

inline QString idText(const json &id)
{
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::number(id.get<qint64>());
}

inline qint64 idNumber(const json &id)
{
    return id.is_string() ? std::stoll(id.get<std::string>()) : id.get<qint64>();
}

// The settings document parses, with its settings text inside.
inline json settingsOf(const FaultHome &home)
{
    QFile preferences(home.preferencesPath());
    if (!preferences.open(QIODevice::ReadOnly))
        return json();
    const json document = json::parse(preferences.readAll().toStdString(), nullptr, false);
    if (!document.is_object() || !document.contains("config") || !document["config"].is_string())
        return json();
    const json settings = json::parse(document["config"].get<std::string>(), nullptr, false);
    return settings.is_object() ? settings : json();
}

// What a start after a kill must find whole: the settings document, and
// every listed subscription's file holding a body the server handed out. The
// profile list, or null with the failure reported.
inline json wholeProfiles(e2e::ControlledProgram &app, const FaultHome &home, const std::string &where)
{
    const bool settingsWhole = settingsOf(home).is_object();
    EXPECT_TRUE(settingsWhole) << where << ": the settings document is not whole";
    const json profiles = app.control.read("profiles");
    EXPECT_TRUE(profiles.is_array()) << where << ": no profile list\n" << app.output().right(3000).constData();
    if (!profiles.is_array() || !settingsWhole)
        return json();
    for (const json &profile : profiles) {
        // A custom profile's content is its stored pieces, read on their own.
        if (profile.value("type", std::string()) == "custom")
            continue;
        const QString file =
            home.dataDir() + QStringLiteral("/profiles/") + idText(profile.at("id")) + QStringLiteral(".yaml");
        QFile yaml(file);
        const QByteArray content = yaml.open(QIODevice::ReadOnly) ? yaml.readAll() : QByteArray();
        if (!servedBody(content)) {
            ADD_FAILURE() << where << ": the file of a listed profile is not whole: " << file.toStdString() << " ("
                          << content.size() << " bytes)";
            return json();
        }
    }
    return profiles;
}

inline bool attached(e2e::ControlledProgram &app)
{
    return app.waitFor([&] { return app.control.trace().contains(QStringLiteral("attached")); });
}

inline bool hasProxyGroup(e2e::ControlledProgram &app)
{
    for (const json &group : app.control.read("groups"))
        if (group.value("name", std::string()) == "Proxy")
            return true;
    return false;
}

inline void killNow(e2e::ControlledProgram &app)
{
    ::kill(pid_t(app.pid()), SIGKILL);
    (void)app.waitForExit();
}

} // namespace faults
