// Spawn to the first frame and to the core attached: `larkmoor` (a stored
// 1,000-proxy profile current, the statement accepted) against a bare Qt
// Widgets program that shows one window, the two started alternately in the
// same run, ten starts of each, medians printed.
//
// Offscreen, the first frame is the start-up trace's step recorded after the
// first paint of the home page's dashboard; on a virtual X display (Xvfb with
// a window manager and a tray) it is the first drawing the server sees in the
// program's main window. The core attached is the trace's step that follows
// the start of the core (started, connected to the control socket and
// initialised), in both cases against the bare window's first frame. Each
// run is ended once it is out.

#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "app/models/profile.h"

#include "bench/helpers/first_damage.h"
#include "tests/e2e/x_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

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

using Clock = std::chrono::steady_clock;

constexpr int starts = 10;
constexpr int deadlineMs = 60000;
// The main window's sides are larger, the tray icon's smaller.
constexpr int mainWindowSide = 200;

double msSince(Clock::time_point origin)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

// One start: milliseconds from the spawn to its first frame and to the core
// attached; -1 for what did not come within the deadline.
struct Start
{
    double frame = -1;
    double attached = -1;
};

// What one start waits for: lines on the program's output, and on X the
// first drawing into its main window.
struct Marks
{
    QByteArray frameLine;
    QByteArray attachedLine;
    FirstDamage *damage = nullptr;
};

Start spawn(const QString &program, const QProcessEnvironment &env, const Marks &marks)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const Clock::time_point origin = Clock::now();
    if (marks.damage)
        marks.damage->begin(origin);
    process.start(program, {});
    Start start;
    QByteArray output;
    const auto pending = [&] {
        return (!marks.frameLine.isEmpty() && start.frame < 0) ||
               (!marks.attachedLine.isEmpty() && start.attached < 0);
    };
    while (pending() && msSince(origin) < deadlineMs && process.waitForReadyRead(deadlineMs)) {
        output += process.readAll();
        if (!marks.frameLine.isEmpty() && start.frame < 0 && output.contains(marks.frameLine))
            start.frame = msSince(origin);
        if (!marks.attachedLine.isEmpty() && start.attached < 0 && output.contains(marks.attachedLine))
            start.attached = msSince(origin);
    }
    if (marks.damage && process.state() != QProcess::NotRunning) {
        const int left = std::max(0, deadlineMs - int(msSince(origin)));
        start.frame = marks.damage->wait(long(process.processId()), mainWindowSide, left);
    }
    // Ended as a user's session ends it, so that it removes what it made
    // (its private temporary folder); killed only if it does not go.
    process.terminate();
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        process.waitForFinished();
    }
    return start;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The readings of one display: each start of the program and of the bare
// window.
struct Series
{
    std::vector<double> frame;
    std::vector<double> attached;
    std::vector<double> bare;

    [[nodiscard]] bool complete() const
    {
        const auto all = [](const std::vector<double> &values) {
            return std::all_of(values.begin(), values.end(), [](double v) { return v >= 0; });
        };
        return all(frame) && all(attached) && all(bare);
    }
};

// One start of each, the order turned every second round so that a load
// that grows or falls during the run weighs on both alike.
void round(const char *name, int index, Series &series, const QProcessEnvironment &env, FirstDamage *damage)
{
    Marks program{.frameLine = damage ? QByteArray() : QByteArray("start-up step homePainted"),
                  .attachedLine = "start-up step initStatus",
                  .damage = damage};
    Marks bare{.frameLine = damage ? QByteArray() : QByteArray("first frame"), .damage = damage};
    const auto runProgram = [&] {
        const Start start = spawn(QStringLiteral(LARKMOOR_PROGRAM), env, program);
        series.frame.push_back(start.frame);
        series.attached.push_back(start.attached);
    };
    const auto runBare = [&] { series.bare.push_back(spawn(QStringLiteral(BARE_WINDOW_PROGRAM), env, bare).frame); };
    if (index % 2) {
        runProgram();
        runBare();
    } else {
        runBare();
        runProgram();
    }
    std::printf("%-10s start %2d: first frame %7.1f ms, core attached %7.1f ms, bare window %6.1f ms\n", name,
                index + 1, series.frame.back(), series.attached.back(), series.bare.back());
    std::fflush(stdout);
}

void report(benchmark::State &state, const char *name, const Series &series)
{
    const double frame = median(series.frame);
    const double attached = median(series.attached);
    const double bare = median(series.bare);
    std::printf("%-10s first frame %7.1f ms, core attached %7.1f ms, bare window %6.1f ms: %.2fx, %.2fx\n", name,
                frame, attached, bare, bare > 0 ? frame / bare : 0, bare > 0 ? attached / bare : 0);
    const std::string prefix(name);
    state.counters[prefix + "_frame_ms"] = frame;
    state.counters[prefix + "_attached_ms"] = attached;
    state.counters[prefix + "_bare_ms"] = bare;
    state.counters[prefix + "_frame_ratio"] = bare > 0 ? frame / bare : 0;
    state.counters[prefix + "_attached_ratio"] = bare > 0 ? attached / bare : 0;
}

void BM_SpawnToFirstFrameAndCore(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "startup_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static Home home;

    userroadtest::XDesktop desktop;
    FirstDamage damage;
    std::optional<QProcessEnvironment> xEnv;
    QString why;
    std::string damageWhy;
    if (!userroadtest::XDesktop::missingPrograms().isEmpty()) {
        std::printf("no X display: %s not installed\n",
                    qPrintable(userroadtest::XDesktop::missingPrograms().join(u' ')));
    } else if (!desktop.start(home.env, why)) {
        std::printf("no X display: %s\n", qPrintable(why));
    } else if (!damage.open(desktop.display().toStdString(), damageWhy)) {
        std::printf("no X display: %s\n", damageWhy.c_str());
    } else {
        xEnv = desktop.environment();
        xEnv->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    Series offscreen;
    Series x;
    for (auto _ : state) {
        for (int i = 0; i < starts; ++i) {
            round("offscreen", i, offscreen, home.env, nullptr);
            if (xEnv)
                round("x", i, x, *xEnv, &damage);
        }
    }
    if (!offscreen.complete() || (xEnv && !x.complete())) {
        state.SkipWithError("a program did not paint its first frame or attach its core");
        return;
    }
    report(state, "offscreen", offscreen);
    if (xEnv)
        report(state, "x", x);
}
BENCHMARK(BM_SpawnToFirstFrameAndCore)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace startupbench
