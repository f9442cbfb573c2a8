// Spawn to the first painted frame of the home page: `larkmoor` (offscreen,
// a stored 1,000-proxy profile current, the statement accepted) up to the
// start-up trace's step recorded after the first paint of the home page's
// dashboard with what it holds, against a bare Qt Widgets program that shows
// one window, in the same run. Both report on their standard output; each
// run is ended once it is out.

#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "app/models/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace startupbench {

constexpr int proxyCount = 1000;

QByteArray profileText()
{
    QByteArray text = "proxies:\n";
    QByteArray names;
    for (int i = 0; i < proxyCount; ++i) {
        const QByteArray name = "node-" + QByteArray::number(i);
        text += "  - {name: " + name + ", type: http, server: 127.0.0.1, port: " + QByteArray::number(20000 + i) + "}\n";
        names += (i ? ", " : "") + name;
    }
    text += "proxy-groups:\n  - {name: Proxy, type: select, proxies: [DIRECT, " + names + "]}\n";
    text += "rules:\n  - MATCH,Proxy\n";
    return text;
}

// A private home whose database holds the profile, current and accepted.
struct Home
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/lm-bench-XXXXXX")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Home()
    {
        const QString home = dir.path();
        QDir().mkpath(home + QStringLiteral("/.local/share/Larkmoor/profiles"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        const std::pair<const char *, QString> folders[] = {
            {"HOME", home},
            {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
            {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
            {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
            {"XDG_RUNTIME_DIR", home + QStringLiteral("/runtime")},
        };
        for (const auto &[name, path] : folders) {
            qputenv(name, path.toUtf8());
            env.insert(QLatin1String(name), path);
        }
        // Nothing reaches the user's session bus or keyring.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        const Profile profile = Profile::normal(QStringLiteral("bench"));
        QCoro::waitFor(ProfilesDao(appDatabase(), appAgeSecretKeys()).put(profile));
        QFile file(home + QStringLiteral("/.local/share/Larkmoor/profiles/%1.yaml").arg(profile.id));
        file.open(QIODevice::WriteOnly);
        file.write(profileText());
        file.close();

        const Json settings = {{"currentProfileId", profile.id},
                               {"appSettingProps", {{"acceptedDisclaimerVersion", 1}, {"autoCheckUpdate", false}}}};
        const Json store = {{"config", settings.dump()}, {"version", 1}};
        QFile preferences(home + QStringLiteral("/.local/share/Larkmoor/shared_preferences.json"));
        preferences.open(QIODevice::WriteOnly);
        preferences.write(QByteArray::fromStdString(store.dump()));
    }
};

// Milliseconds from the spawn to the line `marker` on its output; -1 when
// the program ended or said nothing within 60 s.
double spawnToLine(const QString &program, const QProcessEnvironment &env, const QByteArray &marker)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    double elapsed = -1;
    while (clock.elapsed() < 60000 && process.waitForReadyRead(60000)) {
        output += process.readAll();
        if (output.contains(marker)) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished();
    return elapsed;
}

void BM_SpawnToHomePageFrame(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "startup_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static Home home;
    double larkmoor = 0;
    double bare = 0;
    for (auto _ : state) {
        const double app = spawnToLine(QStringLiteral(LARKMOOR_PROGRAM), home.env, "start-up step homePainted");
        const double window = spawnToLine(QStringLiteral(BARE_WINDOW_PROGRAM), home.env, "first frame");
        if (app < 0 || window < 0) {
            state.SkipWithError("a program did not paint its first frame");
            return;
        }
        larkmoor += app;
        bare += window;
    }
    state.counters["home_ms"] = benchmark::Counter(larkmoor, benchmark::Counter::kAvgIterations);
    state.counters["bare_ms"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = bare > 0 ? larkmoor / bare : 0;
}
BENCHMARK(BM_SpawnToHomePageFrame)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace startupbench
